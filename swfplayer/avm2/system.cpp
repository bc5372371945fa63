// flash.system.Capabilities: what a script learns of the player it runs in. The answers are
// those of the reference's standalone debug player on Windows, the player the samples' expected
// output comes from; none of them depends on the machine.
#include "swfplayer/avm2/library.h"

namespace swf::avm2 {

void installSystem(Vm& vm) {
    Lib lib{vm};
    ClassObject* caps =
        lib.defClass("flash.system", "Capabilities", vm.builtin("Object"), ObjKind::Plain, true, nullptr);
    struct Text {
        const char* name;
        const char* value;
    };
    for (const Text& t :
         {Text{"playerType", "StandAlone"}, Text{"version", "WIN 32,0,0,465"}, Text{"os", "Windows 10"},
          Text{"manufacturer", "Adobe Windows"}, Text{"language", "en"}, Text{"cpuArchitecture", "x86"}})
        lib.constant(caps, t.name, str(vm, t.value));
    lib.constant(caps, "screenDPI", Value::integer(96));
    lib.constant(caps, "screenResolutionX", Value::integer(1920));
    lib.constant(caps, "screenResolutionY", Value::integer(1080));
    for (const char* yes :
         {"isDebugger", "hasAccessibility", "hasAudio", "hasMP3", "hasVideoEncoder", "hasStreamingAudio",
          "hasStreamingVideo", "hasEmbeddedVideo", "supports32BitProcesses", "supports64BitProcesses"})
        lib.constant(caps, yes, Value::boolean(true));
    for (const char* no : {"avHardwareDisable", "hasIME", "hasPrinting", "hasScreenBroadcast", "hasScreenPlayback",
                           "hasTLS", "isEmbeddedInAcrobat", "hasAudioEncoder", "localFileReadDisable"})
        lib.constant(caps, no, Value::boolean(false));
}

}  // namespace swf::avm2
