// The shared avm1 (or, built with SAMPLE_LIST, avm2) sample movies whose trace output already
// matches the reference: they must stay that way. The samples are read from the shared data
// folder beside the repository (see bench/native/avm1_conformance and avm2_conformance for all
// of them, including those that do not pass yet).
#include "conformance.h"

#include "testname.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Runs one test for each entry of kPassing, the string being both the sample's folder name and the
// source of the test's name. The body turns the entry into a path, skips if no movie is there, and
// otherwise lets conformance::runSample produce the result that the expectations check. The tests
// share no state beyond the constant list, so they can run alone or in another order. The fixture
// class adds nothing of its own; it exists to give the tests their const char* parameter.
class SampleTraces : public testing::TestWithParam<const char*> {};

TEST_P(SampleTraces, MatchTheReference) {
    // The entry is used as it stands, dots included: "avm1.add" becomes the single folder
    // "avm1.add" under SAMPLES_DIR, not a folder "add" inside "avm1". SAMPLES_DIR has to be
    // defined by the build as a string.
    std::string folder = std::string(SAMPLES_DIR) + "/" + GetParam();
    // A missing sample counts as skipped, not failed, so the suite can still succeed on a machine
    // without the data. GTEST_SKIP returns from the test body, so runSample is not reached for it.
    // The price is that a misspelt entry in the list also shows up as a skip, with the folder in
    // its message.
    if (!std::filesystem::exists(folder + "/test.swf")) GTEST_SKIP() << "no sample at " << folder;
    conformance::SampleResult r = conformance::runSample(folder);
    // Both checks are EXPECT rather than ASSERT, so a run that ends with an error still goes on to
    // report the first line that differs.
    EXPECT_TRUE(r.error.empty()) << r.error;
    EXPECT_TRUE(r.passed) << "line " << r.firstDifference << ": expected \"" << r.expected << "\", got \"" << r.actual
                          << "\"";
}

// The list of another engine's samples, when this file is built for it (SAMPLE_LIST).
const char* const kPassing[] = {
#ifdef SAMPLE_LIST
#include SAMPLE_LIST
#else
    "avm1.action_to_integer",
    "avm1.add",
    "avm1.add_swf4",
    "avm1.array_concat",
    "avm1.array_slice",
    "avm1.as2_oop",
    "avm1.as2_super_and_this_v6",
    "avm1.as2_super_and_this_v8",
    "avm1.as2_super_via_manual_prototype",
    "avm1.bitand",
    "avm1.biturshift",
    "avm1.biturshift_swf8",
    "avm1.bitxor",
    "avm1.call_method_empty_name",
    "avm1.catch_references_registers",
    "avm1.clip_events",
    "avm1.closure_scope",
    "avm1.custom_clip_methods",
    "avm1.define_local",
    "avm1.display_object_properties",
    "avm1.do_init_action",
    "avm1.empty_movieclip_can_attach_movies",
    "avm1.enumerate",
    "avm1.equals2_swf6",
    "avm1.equals_swf4_alt",
    "avm1.equals_swf5",
    "avm1.error",
    "avm1.escape",
    "avm1.execution_order1",
    "avm1.execution_order3",
    "avm1.execution_order4",
    "avm1.extends_chain",
    "avm1.function_as_function",
    "avm1.function_suppress_and_preload",
    "avm1.funky_function_calls",
    "avm1.getproperty",
    "avm1.getproperty_swf4",
    "avm1.global_is_bare",
    "avm1.goto_advance1",
    "avm1.goto_advance2",
    "avm1.goto_both_ways1",
    "avm1.goto_both_ways2",
    "avm1.goto_execution_order",
    "avm1.goto_execution_order2",
    "avm1.goto_frame",
    "avm1.greater_swf6",
    "avm1.greater_swf7",
    "avm1.hittest_lockroot",
    "avm1.is_finite",
    "avm1.is_finite_swf6",
    "avm1.issue_1086",
    "avm1.issue_2166",
    "avm1.issue_3446",
    "avm1.issue_710",
    "avm1.lessthan",
    "avm1.lessthan2_swf5",
    "avm1.lessthan2_swf6",
    "avm1.lessthan_swf4",
    "avm1.lessthan_swf5",
    "avm1.logical_ops_swf4",
    "avm1.logical_ops_swf8",
    "avm1.looping_child_swf5",
    "avm1.looping_child_swf9",
    "avm1.looping_real_1_declared_1",
    "avm1.looping_real_1_declared_2",
    "avm1.looping_real_2_declared_1",
    "avm1.math_min_max",
    "avm1.movieclip_name_from_timeline",
    "avm1.movieclip_prototype_extension",
    "avm1.movieclip_setmask",
    "avm1.mutable_this",
    "avm1.named_shapes",
    "avm1.new_object_enumerate",
    "avm1.object_properties",
    "avm1.placeobject_occupied_depth",
    "avm1.property_invalid_base_clip",
    "avm1.prototype_properties",
    "avm1.register_class_return_value",
    "avm1.removed_clip_halts_script",
    "avm1.root_global_parent",
    "avm1.set_interval",
    "avm1.set_target_2_swf5",
    "avm1.set_target_2_swf6",
    "avm1.set_variable_scope",
    "avm1.shared_stack",
    "avm1.single_frame",
    "avm1.stage_object_properties_get_var",
    "avm1.strictequals_swf6",
    "avm1.string_coercion",
    "avm1.string_methods_negative_args",
    "avm1.string_paths_unload",
    "avm1.string_paths_variable_alias",
    "avm1.swf4_actions_bool",
    "avm1.swf4_bool",
    "avm1.swf5_no_closure",
    "avm1.target_clip_swf5",
    "avm1.target_clip_swf6",
    "avm1.tell_target",
    "avm1.tell_target_invalid_swf6",
    "avm1.textfield_border_color",
    "avm1.textfield_text",
    "avm1.this_scoping",
    "avm1.this_swf5",
    "avm1.this_swf7",
    "avm1.timeline_function_def",
    "avm1.try_catch_stack",
    "avm1.try_finally_simple",
    "avm1.typeof_globals",
    "avm1.uncaught_exception_bubbled",
    "avm1.undefined_to_string_swf6",
    "avm1.unload_clip_event",
    "avm1.variable_args",
    "avm1.with",
    "avm1.with_return",
    "avm1.with_variable_scopes",
    "gnash.misc-ming.all.VarAndCharClashTest",
    "gnash.misc-ming.all.action_order.action_execution_order_test1",
    "gnash.misc-ming.all.action_order.action_execution_order_test2",
    "gnash.misc-ming.all.action_order.action_execution_order_test3",
    "gnash.misc-ming.all.action_order.action_execution_order_test7",
    "gnash.misc-ming.all.action_order.action_execution_order_test8-v5",
    "gnash.misc-ming.all.action_order.action_execution_order_test8-v6",
    "gnash.misc-ming.all.action_order.action_execution_order_test9",
    "gnash.misc-ming.all.consecutive_goto_frame_test",
    "gnash.misc-ming.all.displaylist_depths.displaylist_depths_test10",
    "gnash.misc-ming.all.displaylist_depths.displaylist_depths_test5",
    "gnash.misc-ming.all.displaylist_depths.displaylist_depths_test7",
    "gnash.misc-ming.all.event_handler_scope_test",
    "gnash.misc-ming.all.getTimer_test",
    "gnash.misc-ming.all.loop.loop_test4",
    "gnash.misc-ming.all.loop.loop_test8",
    "gnash.misc-ming.all.loop.loop_test9",
    "gnash.misc-ming.all.multi_doactions_and_goto_frame_test",
    "gnash.misc-ming.all.place_and_remove_object_test",
    "gnash.misc-ming.all.timeline_var_test",
    "gnash.misc-mtasc.all.enum",
    "gnash.misc-swfc.all.gotoFrameLabelAsFunction",
    "gnash.misc-swfc.all.stackscope",
    "gnash.misc-swfmill.all.afunc_dict",
    "gnash.misc-swfmill.all.dict_event",
    "gnash.misc-swfmill.all.dict_override",
    "gnash.misc-swfmill.all.func_dict",
    "gnash.misc-swfmill.all.trace-as2.super",
    "mixed_avm.avm1_sprite_sc_ignored",
    "shumway.add",
    "shumway.avm1.callee",
    "shumway.avm1.haxe.flocons2",
    "shumway.avm1.label",
    "shumway.avm1.nativeinheritance",
    "shumway.avm1.operations",
    "shumway.avm1.super",
    "shumway.avm1.target",
    "shumway.avm1.textfield.textfield-html",
    "shumway.avm1.textfield.textfield-text-setters",
    "shumway.avm1.undefined.undefined-swf6",
    "shumway.avm1.watch",
    "shumway.avm1timeline2",
    "shumway.timeline.timeline_as2_1",
    "shumway.timeline.timeline_as2_3",
    "shumway.timeline.timeline_as2_4",
#endif
};

// GoogleTest accepts only letters, digits and underscores in these names, while entries such as
// "gnash.misc-ming.all.loop.loop_test4" hold dots and a hyphen, so the entry can't be passed
// through unchanged. The names must also be unique within the suite: listing a sample twice, or
// two entries that convert to the same name, is rejected when the tests are registered.
std::string testName(const testing::TestParamInfo<const char*>& info) { return fixtures::testNameOf(info.param); }

// This has to come after both kPassing and testName, which it uses. ValuesIn copies the pointers,
// not the characters, which is fine for string literals because they live as long as the program.
// The full test names have the form Samples/SampleTraces.MatchTheReference/ followed by the
// converted entry, so a filter can pick out one sample.
INSTANTIATE_TEST_SUITE_P(Samples, SampleTraces, testing::ValuesIn(kPassing), testName);

}  // namespace
