// The catalogue's routines over all keys, on memory combos: option presets, settings map and read-back.
#include <benchmark/benchmark.h>

#include "Catalogue.h"

namespace {

// Walks the catalogue's whole key list with in-memory combos standing in for controls.
// AllPositions turns each key into its group and format before timing starts, so two benchmarks
// address the catalogue by position while the third looks tables up by key. Combos and settings
// are made once per benchmark and carried from one position to the next. Throughput is counted in
// keys, not in calls.
struct TKeyPosition {
    int Group, Format;
};

std::vector<TKeyPosition> AllPositions()
{
    std::vector<TKeyPosition> positions;
    for (int key : CatalogueKeys()) {
        TKeyPosition p{};
        KeyPositions(MainCatalogue, key, p.Group, p.Format);
        positions.push_back(p);
    }
    return positions;
}

struct TCombos {
    std::array<TMemoryOptionCombo, OptionComboCount> Combo;
    TOptionCombos All()
    {
        // The result holds pointers into Combo, so it is good only while this object lives and
        // stays where it is.
        TOptionCombos all{};
        for (int c = 0; c < OptionComboCount; ++c) all[c] = &Combo[c];
        return all;
    }
};

void BM_OptionPresets(benchmark::State& State)
{
    auto positions = AllPositions();
    TCombos combos;
    TCurrentFileSettings settings;
    for (auto _ : State)
        for (const TKeyPosition& p : positions)
            benchmark::DoNotOptimize(ApplyOptionPresets(MainCatalogue, p.Group, p.Format, combos.All(), settings));
    State.SetItemsProcessed(State.iterations() * int64_t(positions.size()));
}
BENCHMARK(BM_OptionPresets);

void BM_SettingsMapAndReadBack(benchmark::State& State)
{
    auto positions = AllPositions();
    TCombos combos;
    TCurrentFileSettings settings;
    settings.Video_AddFileName = "/clips/holiday.2014.avi";
    TOutputNameContext context{"/nonexistent-output-folder", false, {}};
    for (auto _ : State) {
        for (const TKeyPosition& p : positions) {
            // One item is all three steps for one key: presets go to the combos and settings, the
            // profile goes to the settings, and the read-back takes the combos as the presets left
            // them.
            ApplyOptionPresets(MainCatalogue, p.Group, p.Format, combos.All(), settings);
            ApplyProfileSettings(MainCatalogue, p.Group, p.Format, context, settings);
            ReadBackOptions(combos.All(), settings);
            benchmark::DoNotOptimize(settings.Video_AudioBitrate);
        }
    }
    State.SetItemsProcessed(State.iterations() * int64_t(positions.size()));
}
BENCHMARK(BM_SettingsMapAndReadBack);

void BM_TableLookups(benchmark::State& State)
{
    for (auto _ : State) {
        for (int key : CatalogueKeys()) {
            // Both are built anew for each key, so no lookup starts from the previous key's
            // values; their construction is part of the measured time.
            TOptionPresets presets;
            TProfileSettings settings;
            benchmark::DoNotOptimize(GetOptionPresets(MainCatalogue, key, presets));
            benchmark::DoNotOptimize(GetProfileSettings(MainCatalogue, key, settings));
        }
    }
    State.SetItemsProcessed(State.iterations() * int64_t(CatalogueKeys().size()));
}
BENCHMARK(BM_TableLookups);

}  // namespace
