// Tag property lookups for a drawing context: the queries the text drawing
// state makes for every piece of text (size, face, colour), with four tags
// in force in a store of 200 tags.
#include <benchmark/benchmark.h>

#include <string>

#include "TagPropertyStore.h"

namespace {

struct Fixture {
    Fixture()
    {
        for (int i = 0; i < 200; ++i) {
            const int tag = store.FindOrCreateTag(("tag " + std::to_string(i)).c_str());
            store.SetTagProperty(tag, TagProp::kSize, TypedValue::Number(10 + i % 5));
            store.SetTagProperty(tag, TagProp::kTextColour, TypedValue::Number(i));
        }
        store.SetDefaultProperty(TagProp::kSize, TypedValue::Number(12));
        store.SetDefaultProperty(TagProp::kTopMargin, TypedValue::Number(5));
        store.SetDefaultProperty(TagProp::kSectionLevel, TypedValue::Number(3));
        const int paragraph = store.FindOrCreateTag("Body Text");
        store.SetTagValueText(TagProp::kFace, "Times New Roman", nullptr, paragraph);
        store.SetTagProperty(paragraph, TagProp::kTopMargin, TypedValue::Number(2));
        const int emphasis = store.FindOrCreateTag("Emphasis");
        store.SetTagProperty(emphasis, TagProp::kSlant, TypedValue::Number(1));
        store.SetTagProperty(emphasis, TagProp::kSecondSize, TypedValue::Number(TypedValue::kUnsetNumber));
        const int bold = store.FindOrCreateTag("Bold");
        store.SetTagProperty(bold, TagProp::kWeight, TypedValue::Number(700));
        const int small = store.FindOrCreateTag("Small");
        store.SetTagProperty(small, TagProp::kSize, TypedValue::Number(9));
        context = store.AddContext();
        for (int tag : {paragraph, emphasis, bold, small}) store.PushTagStyle(context, tag);
    }
    TagPropertyStore store;
    int context = 0;
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void Lookup(benchmark::State& state, int property)
{
    Fixture& f = Shared();
    std::int32_t value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.store.GetIntForContext(f.context, property, value));
        benchmark::DoNotOptimize(value);
    }
}

// Set by the innermost tag.
void BM_ContextSizeInnermost(benchmark::State& state) { Lookup(state, TagProp::kSize); }
// Set only by the outermost tag (a pool text, converted to text).
void BM_ContextFaceOutermost(benchmark::State& state)
{
    Fixture& f = Shared();
    TextString face;
    for (auto _ : state) { benchmark::DoNotOptimize(f.store.GetTextForContext(f.context, TagProp::kFace, face)); }
}
// Unset on a tag: answered by its fallback, the size.
void BM_ContextFallback(benchmark::State& state) { Lookup(state, TagProp::kSecondSize); }
// No tag sets it: the document-wide value.
void BM_ContextDocumentValue(benchmark::State& state) { Lookup(state, TagProp::kSectionLevel); }
// Summed over the tags and the document.
void BM_ContextCumulative(benchmark::State& state) { Lookup(state, TagProp::kTopMargin); }

BENCHMARK(BM_ContextSizeInnermost);
BENCHMARK(BM_ContextFaceOutermost);
BENCHMARK(BM_ContextFallback);
BENCHMARK(BM_ContextDocumentValue);
BENCHMARK(BM_ContextCumulative);

}  // namespace

BENCHMARK_MAIN();
