// Bounds on the work and memory a movie can ask for. A file may declare any count; the
// player never allocates from a declared count and stops reading (or refuses to create
// more) once one of these limits is reached, so hostile files cannot exhaust memory or
// stack. Real animations stay far below all of them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace swf {

// Decompressed movie size; larger FileLength values are cut to this.
constexpr size_t kMaxMovieBytes = 64u << 20;
// Edges of all shapes and morph shapes together (28 bytes each).
constexpr size_t kMaxEdges = 4u << 20;
// Edges a script may draw into one clip with the drawing API (further ones are dropped), and
// the farthest a drawn point may lie from the clip's origin, in twips.
constexpr size_t kMaxDrawnEdges = 1u << 20;
constexpr double kMaxDrawnCoordinate = 1 << 27;
// Display-list commands (place, remove) of all timelines together.
constexpr size_t kMaxCommands = 1u << 20;
// Frames of all timelines together.
constexpr size_t kMaxFrames = 1u << 22;
// Pixels of one bitmap, and of all bitmaps together (4 bytes each).
constexpr size_t kMaxBitmapPixels = 16u << 20;
constexpr size_t kMaxTotalBitmapPixels = 64u << 20;
// Pixels of all the BitmapData objects of a movie's scripts together.
constexpr size_t kMaxScriptBitmapPixels = 16u << 20;
// Decoded sound samples of all sounds and streams together (2 bytes each, left and right
// counted apart): about six minutes of 44.1 kHz stereo. Sound past it is not decoded.
constexpr size_t kMaxSoundSamples = 32u << 20;
// Sounds playing at once; starting one more ends the oldest event sound.
constexpr size_t kMaxSoundVoices = 64;
// Video: pixels of one decoded picture (a packet declaring more gives none), and pixels
// decoded to show one frame (about 50 pictures of 640 × 480, or one of the largest): a frame
// farther from its key frame than that is reached over the next frames, so that a goto into
// a long run of delta frames never stalls a frame. Each video object keeps one picture, the
// one it shows, besides its decoder's own reference pictures (two at most for these codecs).
constexpr size_t kMaxVideoFramePixels = 4096u * 4096u;
constexpr size_t kMaxVideoDecodePixelsPerFrame = 4096u * 4096u;
// Sprites inside sprites; deeper placements place nothing.
constexpr int kMaxNesting = 64;
// Live display-list objects of a player; further placements place nothing.
constexpr size_t kMaxInstances = 100000;
// Timeline actions run in one frame (gotos can queue more actions).
constexpr size_t kMaxActionsPerFrame = 10000;
// Surfaces: width and height each.
constexpr int kMaxSurfaceSide = 16384;
// Crossing cells of the paths being scan converted at once (up to 16 bytes each, kept
// twice). The fills of a shape layer that need more are drawn again in bands of rows, the
// rows halved up to kMaxBandSplits times; a path that still needs more within one band is
// left out of that band (and a stroke that needs more is not drawn) instead of exhausting
// memory.
constexpr size_t kMaxRasterCells = 16u << 20;
constexpr int kMaxBandSplits = 6;
// Segments one curve or round join is flattened into.
constexpr int kMaxCurveSegments = 256;

// Scripts. A script that exceeds one of these stops, and the movie's scripts are switched
// off for the rest of the run (with one line giving the reason in the trace) while its
// timelines play on.
// Call depth: the ScriptLimits tag may lower or raise the default up to the maximum.
constexpr unsigned kDefaultScriptRecursion = 256;
constexpr unsigned kMaxScriptRecursion = 1024;
// Seconds all the scripts of one frame (its actions, event handlers and intervals together)
// may run. The default is short so that a screensaver never freezes for long; ScriptLimits
// may ask for more, up to the maximum.
constexpr double kDefaultScriptTimeoutSeconds = 2;
constexpr double kMaxScriptTimeoutSeconds = 5;
// Native stack that running scripts may use below the point where the host called in, and
// the nesting of script constructs (calls, try, with, callbacks from native code) that
// recurse in native code. The Windows programs run scripts on a 2 MB stack: half of it is
// left to the host above the scripts and to the natives they call. One level of script
// call (a function that traces and calls itself) costs under 1 KB in the 64-bit Windows
// build (a call's state lives in the VM's frames, not on the native stack), so the deepest
// recursion ScriptLimits may ask for ends at its depth bound before this one; try blocks
// cost less per level, recursions through natives (sort comparators, getters) more.
constexpr size_t kMaxScriptNativeStack = 1u << 20;
constexpr unsigned kMaxScriptNesting = 4 * kMaxScriptRecursion;
// Live script objects (plain objects, arrays, functions, clips' objects).
constexpr size_t kMaxScriptObjects = 1u << 20;
// Memory of the script heap: what live objects, their properties and elements and the
// strings they hold take. It is counted exactly at each collection; between collections,
// what the scripts make (arrays grown, strings built) adds to the count, and past
// kScriptHeapGrowthToCollect the next safe point collects again.
constexpr size_t kMaxScriptHeapBytes = 256u << 20;
constexpr size_t kScriptHeapGrowthToCollect = 32u << 20;
// Characters of one string, and elements of one array.
constexpr size_t kMaxScriptStringBytes = 16u << 20;
// Values on one operand stack, steps along a prototype chain, segments of a target path,
// interfaces an instanceof test may visit.
constexpr size_t kMaxScriptStack = 1u << 16;
// Listeners one ActionScript 3 event dispatcher keeps (adding more throws), and display
// objects one container holds (addChild past it throws); trees deeper than kMaxNesting are
// kept but not drawn nor played below that level.
constexpr size_t kMaxScriptListeners = 4096;
constexpr size_t kMaxScriptChildren = 1u << 16;
constexpr int kMaxProtoChain = 256;
constexpr int kMaxPathSegments = 256;
constexpr size_t kMaxInterfaceVisits = 4096;
// Nesting of E4X elements, parsed or built by script (each level is a native call).
constexpr int kMaxXmlDepth = 512;
// Nesting of values that AMF (ByteArray.readObject, writeObject) reads or writes.
constexpr int kMaxAmfDepth = 512;
// DoABC blocks of one movie (ActionScript 3).
constexpr size_t kMaxAbcBlocks = 4096;
// Running intervals and timeouts.
constexpr size_t kMaxIntervals = 10000;
// Filters: blur passes (the authoring range is 0–15), device pixels a filter list may grow
// an object by on each side, and multiply-adds of one convolution (pixels × matrix cells;
// a larger one is not applied).
constexpr int kMaxFilterPasses = 15;
constexpr int kMaxFilterMargin = 1024;
constexpr size_t kMaxConvolutionWork = 1u << 28;
// Off-screen images of filtered or cached objects: pixels of one (an object that would
// need more is drawn without its filters, as the reference player does past its limit)
// and bytes of all the cached ones kept between frames together; past that bound objects
// are drawn directly each frame.
constexpr size_t kMaxOffscreenPixels = 16777215;
// Filter work of one frame, in pixels times passes (a convolution counts its matrix cells):
// each image and each pass is bounded, but not how many of them a frame has. A pass costs
// some 15 ns a pixel here, so the bound keeps a frame's filters near half a second at worst;
// a 15-pass blur over a full 1080p image fits. Past it, objects are drawn without filters.
constexpr uint64_t kMaxFilterWorkPerFrame = uint64_t(1) << 25;
constexpr size_t kMaxBitmapCacheBytes = 128u << 20;

}  // namespace swf
