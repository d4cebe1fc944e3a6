// Cost of the editor on the message thread, drawn with JUCE's software renderer into an image as
// a window without a GPU would be:
// - opening: createEditor up to the end of its first full paint at the initial size;
// - running: one refresh tick of the panel (33 ms apart, so about 30 per second) plus the repaint
//   of every area that the tick asks for, with the meters at rest and with moving meters, at the
//   initial window size and at full size. The "core_percent" counter is the share of one core
//   that 30.3 such ticks take per second.

#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "processor/PluginProcessor.h"
#include "ui/PluginEditor.h"

namespace
{
constexpr int initialWidth = 1358;
constexpr int initialHeight = 567;
constexpr double ticksPerSecond = 1000.0 / 33.0;

void paintEditor (juce::Component& editor, juce::Image& target)
{
    juce::Graphics g (target);
    editor.paintEntireComponent (g, true);
}

void BM_CreateEditorToFirstPaint (benchmark::State& state)
{
    const auto coldImages = state.range (0) != 0;
    MarnelAudioProcessor processor;
    juce::Image target (juce::Image::ARGB, initialWidth, initialHeight, true);

    for (auto _ : state)
    {
        if (coldImages)
        {
            state.PauseTiming();
            juce::ImageCache::releaseUnusedImages();
            state.ResumeTiming();
        }

        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        paintEditor (*editor, target);

        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }

    state.SetLabel (coldImages ? "images decoded anew" : "images in JUCE's cache");
}

BENCHMARK (BM_CreateEditorToFirstPaint)->Arg (1)->Arg (0)->Unit (benchmark::kMillisecond);

/** Stands in for the window: collects the areas that the editor asks to have repainted. */
class RepaintCollector : public juce::CachedComponentImage
{
public:
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return true; }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        dirty.add (area);
        return true;
    }
    void releaseResources() override {}

    juce::RectangleList<int> dirty;
};

void BM_EditorTick (benchmark::State& state)
{
    const auto movingMeters = state.range (0) != 0;
    const auto fullSize = state.range (1) != 0;

    MarnelAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);

    juce::Component window;
    window.setBounds (0, 0, initialWidth, initialHeight);
    window.setVisible (true);
    auto* collector = new RepaintCollector();
    window.setCachedComponentImage (collector);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    window.addAndMakeVisible (*editor);

    if (fullSize)
    {
        editor->setSize (AmpPanel::designWidth, AmpPanel::designHeight);
        window.setSize (AmpPanel::designWidth, AmpPanel::designHeight);
    }

    auto& panel = dynamic_cast<MarnelAudioProcessorEditor&> (*editor).ampPanel;

    juce::Image target (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    paintEditor (*editor, target);
    collector->dirty.clear();

    double phase = 0.0;
    double paintedArea = 0.0;
    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        if (movingMeters)
        {
            // About a second per swing: the needle, the LEDs and the glow never settle.
            phase += 0.2;
            const auto swing = static_cast<float> (0.5 + 0.5 * std::sin (phase));
            processor.outputRms = 0.02f + 0.3f * swing;
            processor.outputPeak = 0.05f + 0.95f * swing;
            processor.gainReductionDb = -12.0f * swing;
            processor.tubeLevel = 0.1f + 0.9f * swing;
        }

        panel.timerCallback();

        {
            juce::Graphics g (target);
            g.reduceClipRegion (collector->dirty);
            editor->paintEntireComponent (g, true);
        }

        for (const auto& area : collector->dirty)
            paintedArea += static_cast<double> (area.getWidth()) * area.getHeight();

        collector->dirty.clear();
    }

    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const auto ticks = static_cast<double> (state.iterations());
    editor.reset();
    window.setCachedComponentImage (nullptr);

    state.SetLabel (std::string (movingMeters ? "moving meters" : "meters at rest") + (fullSize ? ", 1941 x 810" : ", 1358 x 567"));
    state.counters["core_percent"] = 100.0 * ticksPerSecond * elapsed.count() / ticks;
    state.counters["pixels_per_tick"] = paintedArea / ticks;
}

BENCHMARK (BM_EditorTick)->Args ({ 0, 0 })->Args ({ 1, 0 })->Args ({ 0, 1 })->Args ({ 1, 1 })->Unit (benchmark::kMicrosecond);
} // namespace
