// Action bytes decoded once into a compact list of operations. Branch offsets become
// operation indices, code blocks (function bodies, With, Try) become index ranges and the
// payloads of Push, ConstantPool and the frame actions are decoded into tables, so the
// interpreter never looks at bytes again.
#pragma once

#include "swfplayer/avm1/value.h"
#include "swfplayer/base/bitreader.h"
#include "swfplayer/format/scriptdecoder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace swf::avm1 {

// Action codes as the file spells them.
enum Code : uint8_t {
    kEnd = 0x00,
    kNextFrame = 0x04,
    kPrevFrame = 0x05,
    kPlay = 0x06,
    kStop = 0x07,
    kToggleQuality = 0x08,
    kStopSounds = 0x09,
    kAdd = 0x0A,
    kSubtract = 0x0B,
    kMultiply = 0x0C,
    kDivide = 0x0D,
    kEquals = 0x0E,
    kLess = 0x0F,
    kAnd = 0x10,
    kOr = 0x11,
    kNot = 0x12,
    kStringEquals = 0x13,
    kStringLength = 0x14,
    kStringExtract = 0x15,
    kPop = 0x17,
    kToInteger = 0x18,
    kGetVariable = 0x1C,
    kSetVariable = 0x1D,
    kSetTarget2 = 0x20,
    kStringAdd = 0x21,
    kGetProperty = 0x22,
    kSetProperty = 0x23,
    kCloneSprite = 0x24,
    kRemoveSprite = 0x25,
    kTrace = 0x26,
    kStartDrag = 0x27,
    kEndDrag = 0x28,
    kStringLess = 0x29,
    kThrow = 0x2A,
    kCastOp = 0x2B,
    kImplementsOp = 0x2C,
    kRandomNumber = 0x30,
    kMBStringLength = 0x31,
    kCharToAscii = 0x32,
    kAsciiToChar = 0x33,
    kGetTime = 0x34,
    kMBStringExtract = 0x35,
    kMBCharToAscii = 0x36,
    kMBAsciiToChar = 0x37,
    kDelete = 0x3A,
    kDelete2 = 0x3B,
    kDefineLocal = 0x3C,
    kCallFunction = 0x3D,
    kReturn = 0x3E,
    kModulo = 0x3F,
    kNewObject = 0x40,
    kDefineLocal2 = 0x41,
    kInitArray = 0x42,
    kInitObject = 0x43,
    kTypeOf = 0x44,
    kTargetPath = 0x45,
    kEnumerate = 0x46,
    kAdd2 = 0x47,
    kLess2 = 0x48,
    kEquals2 = 0x49,
    kToNumber = 0x4A,
    kToString = 0x4B,
    kPushDuplicate = 0x4C,
    kStackSwap = 0x4D,
    kGetMember = 0x4E,
    kSetMember = 0x4F,
    kIncrement = 0x50,
    kDecrement = 0x51,
    kCallMethod = 0x52,
    kNewMethod = 0x53,
    kInstanceOf = 0x54,
    kEnumerate2 = 0x55,
    kBitAnd = 0x60,
    kBitOr = 0x61,
    kBitXor = 0x62,
    kBitLShift = 0x63,
    kBitRShift = 0x64,
    kBitURShift = 0x65,
    kStrictEquals = 0x66,
    kGreater = 0x67,
    kStringGreater = 0x68,
    kExtends = 0x69,
    kGotoFrame = 0x81,
    kGetUrl = 0x83,
    kStoreRegister = 0x87,
    kConstantPool = 0x88,
    kWaitForFrame = 0x8A,
    kSetTarget = 0x8B,
    kGotoLabel = 0x8C,
    kWaitForFrame2 = 0x8D,
    kDefineFunction2 = 0x8E,
    kTry = 0x8F,
    kWith = 0x94,
    kPush = 0x96,
    kJump = 0x99,
    kGetUrl2 = 0x9A,
    kDefineFunction = 0x9B,
    kIf = 0x9D,
    kCall = 0x9E,
    kGotoFrame2 = 0x9F,
};

// One value of a Push record.
struct PushItem {
    enum Kind : uint8_t { kString, kNumber, kNull, kUndefined, kRegister, kBool, kConstant };
    Kind kind = kUndefined;
    uint32_t index = 0;  // string table index, register or constant pool index
    double number = 0;   // number, or 0/1 for booleans
};

struct FunctionDef {
    uint32_t name = 0;               // string table index
    std::vector<uint32_t> params;    // string table indices
    std::vector<uint8_t> paramRegs;  // DefineFunction2: register per parameter, 0 = none
    uint8_t registerCount = 0;       // DefineFunction2
    uint16_t flags = 0;              // DefineFunction2 preload/suppress flags
    bool v2 = false;
};

struct TryDef {
    uint32_t tryEnd = 0, catchEnd = 0, finallyEnd = 0;  // op indices: try, catch, finally bodies
    bool hasCatch = false, hasFinally = false, catchInRegister = false;
    uint8_t catchRegister = 0;
    uint32_t catchName = 0;
};

// Operands by code: Push a=first item b=count; ConstantPool a=first string b=count;
// Jump/If a=target op (kNoTarget: the branch leaves the block); GotoFrame a=frame;
// SetTarget/GotoLabel a=string; GetUrl a=url b=target; GetUrl2/GotoFrame2 a=flags b=bias;
// StoreRegister a=register; WaitForFrame a=frame b=skip; WaitForFrame2 b=skip;
// DefineFunction(2) a=function b=end of body; With b=end of body; Try a=try table entry.
struct Op {
    uint8_t code = 0;
    uint32_t a = 0, b = 0;
};

constexpr uint32_t kNoTarget = UINT32_MAX;

struct Program {
    std::vector<Op> ops;
    std::vector<PushItem> pushes;
    std::vector<std::string> strings;
    std::vector<Value> stringValues;  // the same strings as values: pushes share them
    std::vector<FunctionDef> functions;
    std::vector<TryDef> tries;
};

// Decodes ACTIONRECORDs up to the end marker or the end of the data. A record that runs
// past the data ends the list. Each operation uses one unit of budget; decoding stops when
// it runs out. Returns null when there is nothing to run.
std::shared_ptr<const Program> decodeActions(BitReader r, size_t& budget);

// decodeActions for the movie parser.
const ScriptDecoder& actionDecoder();

}  // namespace swf::avm1
