// The shared sample movies that the player renders within their tolerances: they must stay
// that way. The samples are read from the shared data folder beside the repository (see
// bench/native/swf_fidelity for the full list, including those that do not pass yet).
#include "fidelity.h"

#include "testname.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Plays the sample in folder; every capture must be within its tolerances.
// With maskLabels, the pixels around device-font glyphs are not compared; how many is
// recorded with the test's result.
void expectMatches(const std::string& folder, bool maskLabels = false) {
    if (!std::filesystem::exists(folder + "/test.swf")) GTEST_SKIP() << "no sample at " << folder;
    fidelity::SampleResult r = fidelity::runSample(folder, {}, 0, maskLabels);
    ASSERT_FALSE(r.captures.empty());
    for (const fidelity::CaptureResult& c : r.captures) {
        EXPECT_TRUE(c.error.empty()) << c.name << ": " << c.error;
        if (maskLabels) {
            testing::Test::RecordProperty(c.name + ".maskedPixels", std::to_string(c.maskedPixels));
            EXPECT_GT(c.maskedPixels, 0) << c.name << ": no device-font labels to leave out";
        }
        for (const fidelity::CheckResult& check : c.checks)
            EXPECT_TRUE(check.passed) << c.name << ": " << check.outliers << " channels beyond "
                                      << check.check.tolerance << ", at most " << check.check.maxOutliers << " allowed";
    }
}

class SampleMatches : public testing::TestWithParam<const char*> {};
TEST_P(SampleMatches, Reference) { expectMatches(std::string(SAMPLES_DIR) + "/" + GetParam()); }

class FilterSampleMatches : public testing::TestWithParam<const char*> {};
TEST_P(FilterSampleMatches, Reference) { expectMatches(std::string(FILTER_SAMPLES_DIR) + "/" + GetParam()); }

// Samples whose device-font labels the reference drew in its own built-in font: only the
// pixels around those glyphs are left out (labels in embedded fonts are compared).
class FilterSampleWithLabelsMatches : public testing::TestWithParam<const char*> {};
TEST_P(FilterSampleWithLabelsMatches, Reference) {
    expectMatches(std::string(FILTER_SAMPLES_DIR) + "/" + GetParam(), true);
}

const char* const kPassing[] = {
    "gnash.misc-ming.all.loop.simple_loop_test",
    "gnash.misc-swfmill.all.background",
    "shumway.acid.acid-bitmap-fill",
    "shumway.acid.acid-blend",
    "shumway.acid.acid-child",
    "shumway.acid.acid-clip-2",
    "shumway.acid.acid-gc",
    "shumway.acid.acid-gradient-0",
    "shumway.acid.acid-gradient-2",
    "shumway.acid.acid-video",
    "shumway.clipping",
    "shumway.gradient",
    "shumway.invalidClipDepth",
    "visual.blend_modes.add",
    "visual.blend_modes.darken",
    "visual.blend_modes.erase_no_layer",
    "visual.blend_modes.invert",
    "visual.blend_modes.layer_erase",
    "visual.blend_modes.multiply",
    "visual.blend_modes.overlay_onto_stage",
    "visual.blend_modes.subtract",
    "visual.cache_as_bitmap.children_changed",
    "visual.cache_as_bitmap.nested_color_transform",
    "visual.cache_as_bitmap.shape_changed",
    "visual.color_transform_issue_9698",
    "visual.gradient_issue_9892",
    "visual.gradient_nonsequential_ratios",
    "visual.gradient_radial_same_ratios",
    "visual.gradient_same_ratios",
    "visual.simple_shapes.gradients.focal_radial",
    "visual.simple_shapes.gradients.radial",
    "visual.simple_shapes.gradients.repeat",
    "visual.simple_shapes.layers",
    "visual.simple_shapes.masks_equal_clipdepth",
    "visual.simple_shapes.winding_rule",
};

std::string testName(const testing::TestParamInfo<const char*>& info) { return fixtures::testNameOf(info.param); }

const char* const kFilterPassing[] = {
    "shumway.acid.acid-filter-2",
    "visual.cache_as_bitmap.contains_grown_filter",
    "visual.edittext.edittext_border_filters",
    "visual.filters.color_matrix",
    "visual.filters.drop_shadow_angles",
    "visual.filters.drop_shadow_scales_with_screen",
};

const char* const kFilterWithLabelsPassing[] = {
    "visual.filters.bevel",
    "visual.filters.bevel_full",
    "visual.filters.glow",
    "visual.filters.glow_without_composite_source",
};

// Text (swf_fidelity --samples ../shared/text-samples lists those that do not pass yet).
class TextSampleMatches : public testing::TestWithParam<const char*> {};
TEST_P(TextSampleMatches, Reference) { expectMatches(std::string(TEXT_SAMPLES_DIR) + "/" + GetParam()); }

const char* const kTextPassing[] = {
    "shumway.acid.acid-chars",
    "shumway.acid.acid-color-0",
    "shumway.acid.acid-text-escape",
    "shumway.avm1.text-bind",
    "text.style_changes_in_html",
    "visual.edittext.edittext_background_basic_scale2",
    "visual.edittext.edittext_border_basic",
    "visual.edittext.edittext_border_basic_scale2",
    "visual.edittext.edittext_device_transform_small_rotation",
    "visual.edittext.edittext_device_transform_small_shear",
    "visual.fonts.leading_define_font",
    "visual.simple_shapes.text_field_mask",
};

INSTANTIATE_TEST_SUITE_P(Samples, SampleMatches, testing::ValuesIn(kPassing), testName);
INSTANTIATE_TEST_SUITE_P(FilterSamples, FilterSampleMatches, testing::ValuesIn(kFilterPassing), testName);
INSTANTIATE_TEST_SUITE_P(FilterSamples, FilterSampleWithLabelsMatches, testing::ValuesIn(kFilterWithLabelsPassing),
                         testName);
INSTANTIATE_TEST_SUITE_P(TextSamples, TextSampleMatches, testing::ValuesIn(kTextPassing), testName);

}  // namespace
