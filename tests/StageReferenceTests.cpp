// The stages' per-sample loops are written for speed: state held in locals, the two channels in
// one pass, libm calls made only where their result can change, JUCE's general-purpose delay
// lines and oversampler replaced by code that does the same arithmetic. Each is compared here
// with a plain implementation of the same arithmetic, one sample and one member at a time, on
// speech-like input and through the changes that take other paths (ramps, crossfades, silence,
// one channel, odd block sizes). They may differ only by float rounding.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <utility>
#include <vector>

#include "dsp/DeEsser.h"
#include "dsp/FastExp.h"
#include "dsp/FastLog.h"
#include "dsp/SineBatch.h"
#include "dsp/TanhBatch.h"
#include "dsp/TubeCompressor.h"
#include "dsp/PlateReverb.h"
#include "processor/PluginProcessor.h"
#include "support/ProcessorTestHelpers.h"

namespace
{
/** Syllables of a 140 Hz pulse and of hiss with pauses between them, a little different on the
    two channels, with a loud stretch that drives the compressor deep and a silent one. */
juce::AudioBuffer<float> makeSpeechLike (double sampleRate, double seconds)
{
    // Sample count for the requested seconds, truncated; 2 s at 44.1 kHz gives 88200.
    const auto numSamples = static_cast<int> (sampleRate * seconds);
    juce::AudioBuffer<float> buffer (2, numSamples);
    // A fixed seed gives both sides, and every run, the same input.
    juce::Random random (11);
    auto phase = 0.0;

    for (auto i = 0; i < numSamples; ++i)
    {
        const auto t = i / sampleRate;
        // Position within a 0.21 s syllable, from 0 up to just under 1.
        const auto syllable = std::fmod (t, 0.21) / 0.21;
        phase += 140.0 / sampleRate;
        // |sin(π·phase)| repeats once per unit of phase, so its 8th power makes narrow pulses at
        // 140 Hz. Subtracting 0.2 puts the values between -0.2 and 0.8.
        const auto voiced = static_cast<float> (std::pow (std::abs (std::sin (juce::MathConstants<double>::pi * phase)), 8.0) - 0.2);
        const auto hiss = random.nextFloat() * 2.0f - 1.0f;
        // Rises from 0 to 1 and falls back to 0 over each syllable.
        const auto envelope = static_cast<float> (std::sin (juce::MathConstants<double>::pi * syllable));
        // Four times louder from 0.6 to 0.9 s and silent from 1.2 to 1.5 s. A voiced peak in the
        // loud stretch reaches 4 × 0.4 × 0.8 = 1.28, above full scale.
        const auto loudness = t > 0.6 && t < 0.9 ? 4.0f : (t > 1.2 && t < 1.5 ? 0.0f : 1.0f);
        // The first 70 % of each syllable is voiced at 0.4; the rest is hiss at 0.1.
        const auto sample = loudness * envelope * (syllable < 0.7 ? 0.4f * voiced : 0.1f * hiss);

        buffer.setSample (0, i, sample);
        // The right channel is 0.7 of the left plus 0.01 of the same hiss value, so the channels
        // differ but stay correlated.
        buffer.setSample (1, i, 0.7f * sample + 0.01f * hiss * loudness);
    }

    return buffer;
}

/** The largest difference between two buffers, relative to the larger of 1 and the reference's
    own size, so that it reads in units of float rounding at unit level. */
float largestDifference (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected, int numChannels)
{
    auto largest = 0.0f;

    for (auto c = 0; c < numChannels; ++c)
        for (auto i = 0; i < actual.getNumSamples(); ++i)
        {
            const auto a = actual.getSample (c, i);
            const auto e = expected.getSample (c, i);

            // A NaN on only one side counts as an infinite difference. Where both sides are NaN,
            // the NaN ratio below loses std::max's comparison and adds nothing.
            if (std::isnan (a) != std::isnan (e))
                return std::numeric_limits<float>::infinity();

            // Below 1 in size a difference counts as absolute, above 1 as relative: against an
            // expected 3.0, a difference of 3e-7 counts as 1e-7.
            largest = std::max (largest, std::abs (a - e) / std::max (1.0f, std::abs (e)));
        }

    return largest;
}

// A few units in the last place of a float at unit level.
constexpr float floatRounding = 4.0e-7f;

/** Feeds the same input to two versions of a stage block by block, each in place on its own
    copy: first beforeBlock (the block's start time in seconds), then fast and plain with their
    block. Returns the largest difference of the two outputs. */
template <typename BeforeBlock, typename Fast, typename Plain>
float runSideBySide (const juce::AudioBuffer<float>& input, double sampleRate, int blockSize, BeforeBlock&& beforeBlock, Fast&& fast, Plain&& plain)
{
    // Copies, so each side works in place without touching the shared input or the other side's
    // output.
    auto fastOut = input;
    auto plainOut = input;
    const auto numSamples = input.getNumSamples();

    for (auto start = 0; start < numSamples; start += blockSize)
    {
        // Both sides are set from the same call, so a parameter change lands on the same sample
        // for each.
        beforeBlock (start / sampleRate);

        // The last block may be short: 88200 samples in blocks of 512 leave a final 136.
        const auto length = std::min (blockSize, numSamples - start);
        // Views over two channels of each copy, starting at this block, so the input must hold at
        // least two channels.
        juce::AudioBuffer<float> fastBlock (fastOut.getArrayOfWritePointers(), 2, start, length);
        juce::AudioBuffer<float> plainBlock (plainOut.getArrayOfWritePointers(), 2, start, length);
        fast (fastBlock);
        plain (plainBlock);
    }

    return largestDifference (fastOut, plainOut, 2);
}

//==============================================================================
/** The float nearest to tanh x (the plain arithmetic's tanh, without libm's own rounding). */
float correctlyRoundedTanh (float x)
{
    return static_cast<float> (std::tanh (static_cast<long double> (x)));
}

float referenceLookUp (const TubeTable& table, float gridDrive)
{
    // Non-finite input gives 0, a fixed answer both sides can match.
    if (! std::isfinite (gridDrive))
        return 0.0f;

    // Maps -80 to 80 onto 8192 steps, 51.2 per unit: 0 lands on 4096 and 1.3 on 4162.56. The clamp
    // keeps the lower index at most 8191, and its neighbour 8192 is read, so the curve must hold
    // 8193 points.
    const auto pos = std::clamp ((gridDrive + 80.0f) * 8192.0f / 160.0f, 0.0f, 8191.999f);
    const auto i0 = static_cast<int> (pos);
    // Linear interpolation between the two neighbouring points by the fractional part, 0.56 in the
    // example above.
    return table.curve[static_cast<size_t> (i0)] + (pos - static_cast<float> (i0)) * (table.curve[static_cast<size_t> (i0) + 1] - table.curve[static_cast<size_t> (i0)]);
}

/** The compressor's three passes done the plain way on a stage's own members, with JUCE's
    oversampler; the stage is prepared and set by its own functions, which are not on trial. */
void referenceCompressorProcess (TubeCompressor& s, juce::AudioBuffer<float>& buffer, int numChannels)
{
    // At most two channels are processed, and never more than the buffer holds.
    const auto numCh = std::clamp (std::min (numChannels, buffer.getNumChannels()), 0, 2);
    const auto numSamples = buffer.getNumSamples();
    // The on-switch target is read once per block, so the meters below read zero for the whole
    // block in which switching off is requested.
    const auto onTarget = s.onSmoother.getTargetValue();
    const auto fs = static_cast<float> (s.sampleRate);

    for (auto i = 0; i < numSamples; ++i)
    {
        auto peak = 0.0f;

        // The detector takes the larger high-passed magnitude across the channels, so both
        // channels share one gain.
        for (auto c = 0; c < numCh; ++c)
            peak = std::max (peak, std::abs (s.detectorFilters[(size_t) c].step (buffer.getSample (c, i)).highPass));

        // Level in dB with a floor of -120, which also covers silence, where the log would be
        // minus infinity; a peak of 0.1 gives -20.
        const auto level = peak > 0.0f ? std::max (20.0f * std::log10 (peak), -120.0f) : -120.0f;
        const auto target = TubeCompressor::computeGainTarget (level, s.thresholdDb, s.ratio);
        // How deep the gain sits: 0 at 0 dB, 1 at -10 dB or below, and 0.5 at -5 dB.
        const auto depth = std::clamp (-s.gainDb / 10.0f, 0.0f, 1.0f);
        // A one-pole follower of that depth, so the memory builds up under sustained compression.
        s.releaseMemory = (s.releaseMemory - depth) * s.releaseMemoryCoeff + depth;
        // Falling towards a lower target uses the attack. Rising uses a release stretched by up to
        // four times with the memory: 80 ms at full memory becomes 320 ms, about 14112 samples at
        // 44.1 kHz. The 0.01 floor keeps the time above zero.
        const auto coefficient = s.gainDb > target
                                     ? s.attackCoeff
                                     : std::exp (-1.0f / (std::max ((3.0f * s.releaseMemory + 1.0f) * s.releaseMs, 0.01f) * 0.001f * fs));
        // One-pole step of the gain towards the target.
        s.gainDb = (s.gainDb - target) * coefficient + target;
        // The dB gain becomes the linear factor 10^(gainDb/20), computed in long double and
        // rounded once.
        const auto gain = static_cast<float> (std::pow (10.0L, static_cast<long double> (s.gainDb * 0.05f)));

        for (auto c = 0; c < numCh; ++c)
            s.workBuffer.setSample (c, i, buffer.getSample (c, i) * gain);

        // Tracks the block's deepest gain for metering, scaled by the on target so a stage being
        // switched off reports 0.
        s.blockMinGainDb = std::min (onTarget * s.gainDb, s.blockMinGainDb);
    }

    // A view on the work buffer trimmed to the channels and samples being processed.
    auto workBlock = juce::dsp::AudioBlock<float> (s.workBuffer).getSubsetChannelBlock (0, (size_t) numCh).getSubBlock (0, (size_t) numSamples);
    // Up-sampling goes through JUCE's oversampler on the plain side.
    auto up = s.oversampler.processSamplesUp (juce::dsp::AudioBlock<const float> (workBlock));
    const auto scale = s.currentTable->outputScale;
    const auto refBias = static_cast<float> (-s.currentTable->bias);

    for (size_t j = 0; j < up.getNumSamples(); ++j)
    {
        // Drive is smoothed per oversampled sample and scaled by the current table's output scale.
        const auto d = s.driveSmoother.getNextValue() * scale;
        // While a tube change is under way, both tables are read and mixed by the crossfade.
        const auto fading = s.previousTable != nullptr && s.crossfade < 1.0f;

        for (size_t c = 0; c < (size_t) numCh; ++c)
        {
            // Each channel goes through its own filter first, and the drive is applied before the
            // table lookup.
            const auto v = s.millerFilters[c].step (up.getSample ((int) c, (int) j)) * d;
            auto out = referenceLookUp (*s.currentTable, v);

            if (fading)
            {
                const auto prev = referenceLookUp (*s.previousTable, v);
                out = prev + (out - prev) * s.crossfade;
            }

            // Dividing by the drive undoes its level change, so drive adds saturation rather than
            // loudness; zero or negative drive gives silence.
            const auto y = d > 0.0f ? out / d : 0.0f;
            const auto lf = s.lowBandFilters[c].step (y);
            // The low band is swapped for a soft-clipped copy. For small lf, tanh(0.6·lf)/0.6 ≈ lf
            // and the sum barely changes; for large lf the copy is held near ±1/0.6 ≈ 1.67.
            const auto y2 = y + correctlyRoundedTanh (0.6f * lf) / 0.6f - lf;
            up.setSample ((int) c, (int) j, s.outputFilters[c].step (y2).lowPass);
            // Meter of how hard the tube is driven, relative to the table's bias, and zero while
            // the stage is switching off.
            s.blockMaxTubeLevel = std::max (std::abs (v) / refBias * onTarget, s.blockMaxTubeLevel);
        }

        // Advanced once per oversampled frame, after all channels, so every channel in a frame
        // uses the same crossfade value.
        if (s.crossfade < 1.0f)
            s.crossfade = std::min (1.0f, s.crossfade + s.crossfadeStep);
    }

    // Down-sampled back into the work buffer, which now holds the saturated signal at the base
    // rate.
    s.oversampler.processSamplesDown (workBlock);

    for (auto i = 0; i < numSamples; ++i)
    {
        const auto mk = s.makeupSmoother.getNextValue();
        const auto on = s.onSmoother.getNextValue();

        for (size_t c = 0; c < (size_t) numCh; ++c)
        {
            const auto w = s.workBuffer.getSample ((int) c, i);
            // First-order DC blocker: y = dcCoeff × previous y + input − previous input.
            const auto y = s.dcCoeff * s.dcLastOutput[c] + (w - s.dcLastInput[c]);
            s.dcLastInput[c] = w;
            s.dcLastOutput[c] = y;

            auto dry = buffer.getSample ((int) c, i);

            // Delays the dry signal to line up with the processed path. Swapping with the same
            // slot that is read gives exactly dryDelaySamples of delay: with 3 slots, a sample
            // comes back three steps after it went in.
            if (s.dryDelaySamples > 0)
            {
                auto& position = s.dryDelayPositions[c];
                std::swap (dry, s.dryDelayLines[c][(size_t) position]);
                position = position + 1 < s.dryDelaySamples ? position + 1 : 0;
            }

            // Blends by the on smoother: 0 gives the delayed dry sample, 1 the DC-blocked output
            // times the makeup gain.
            buffer.setSample ((int) c, i, dry + (y * mk - dry) * on);
        }
    }
}

// One row of the compressor comparison.
struct CompressorCase
{
    const char* name;
    int blockSize;
    int numChannels;
    float thresholdDb;
    float driveDb;
    // Mid-run changes: a tube change (crossfade), a drive change (ramp), switching off (ramp).
    bool changeTube, changeDrive, switchOff;
};
} // namespace

TEST (StageReference, CompressorMatchesThePlainArithmetic)
{
    const CompressorCase cases[] = {
        { "defaults, 512", 512, 2, -18.0f, 6.0f, false, false, false },
        { "deep compression, odd blocks", 300, 2, -36.0f, 6.0f, false, false, false },
        { "tube change while running", 64, 2, -24.0f, 12.0f, true, false, false },
        { "drive ramp and switching off", 2048, 2, -18.0f, 0.0f, false, true, true },
        { "one channel", 512, 1, -30.0f, 24.0f, true, true, false },
        { "short blocks with every change", 20, 2, -30.0f, 12.0f, true, true, true },
    };

    for (const auto& test : cases)
    {
        // Two base rates, so coefficients and lengths that depend on the rate differ between runs.
        for (const auto rate : { 44100.0, 96000.0 })
        {
            SCOPED_TRACE (std::string (test.name) + " at " + std::to_string ((int) rate));
            CompressorSettings settings;
            settings.thresholdDb = test.thresholdDb;
            settings.driveDb = test.driveDb;
            // One release time shared by every case.
            settings.releaseMs = 80.0f;

            // Prepared identically, so both start from the same state and can differ only in how
            // they process.
            TubeCompressor fast, plain;
            fast.prepare (rate, test.blockSize, settings);
            plain.prepare (rate, test.blockSize, settings);

            const auto difference = runSideBySide (makeSpeechLike (rate, 2.0), rate, test.blockSize, [&] (double t)
            {
                // Cycles tubes 0, 3 and 6, switching at the first block boundary after each 50 ms:
                // t = 0.12 s gives 2 × 3 = 6.
                settings.tubeIndex = test.changeTube ? (static_cast<int> (t / 0.05) % 3) * 3 : 0;
                // Drive rises by 9 dB after 0.5 s, which makes the drive smoother ramp.
                settings.driveDb = test.changeDrive && t > 0.5 ? test.driveDb + 9.0f : test.driveDb;
                // Off from 1.0 to 1.6 s, overlapping the silent stretch, so the on ramp runs in
                // both directions.
                settings.enabled = ! (test.switchOff && t > 1.0 && t < 1.6);
                fast.setParameters (settings);
                plain.setParameters (settings);
            },
            [&] (juce::AudioBuffer<float>& block) { fast.process (block, test.numChannels); },
            [&] (juce::AudioBuffer<float>& block) { referenceCompressorProcess (plain, block, test.numChannels); });

            EXPECT_LE (difference, floatRounding);
            // Inner state must match as well as output, so a difference that has not yet reached
            // the output still fails.
            EXPECT_NEAR (fast.gainDb, plain.gainDb, 1.0e-5f);
            EXPECT_NEAR (fast.blockMinGainDb, plain.blockMinGainDb, 1.0e-5f);
            EXPECT_NEAR (fast.blockMaxTubeLevel, plain.blockMaxTubeLevel, 1.0e-6f);
            EXPECT_NEAR (fast.crossfade, plain.crossfade, 1.0e-6f);
        }
    }
}

TEST (StageReference, ReleaseSpanHoldsOnlyExponentsThatGiveItsCoefficient)
{
    // Exponents across what the release meets: 1 ms at 8 kHz down to 600 ms at 384 kHz, and
    // beyond on both sides.
    for (auto exponent = -20.0f; exponent < -1.0e-8f; exponent *= 0.93f)
    {
        SCOPED_TRACE (exponent);
        // The float exp of the exponent: the coefficient whose span is asked for. The exponent
        // shrinks by 0.93 per step, about 296 steps from -20.
        const auto coefficient = std::exp (exponent);
        const auto span = TubeCompressor::releaseExponentSpan (coefficient);
        ASSERT_TRUE (span.high > span.low);

        // Wide enough to be worth keeping: most of the coefficient's rounding interval.
        const auto below = static_cast<double> (std::nextafter (coefficient, 0.0f));
        const auto above = static_cast<double> (std::nextafter (coefficient, 1.0f));
        // A float coefficient covers half the gap to each neighbour, which in exponent terms is
        // half the log distance between the two neighbours; the span must cover at least 90 % of
        // that.
        EXPECT_GT (span.high - span.low, 0.9 * 0.5 * (std::log (above) - std::log (below)));

        // Every float exponent inside gives the coefficient: the outermost ones and a spread
        // between them (far from 0 the span may hold no float at all).
        auto first = static_cast<float> (span.low);
        auto last = static_cast<float> (span.high);

        // Moves the ends of the double span onto the nearest floats inside it.
        if (static_cast<double> (first) < span.low)
            first = std::nextafter (first, 1.0f);

        if (static_cast<double> (last) > span.high)
            last = std::nextafter (last, -100.0f);

        // Skipped when no float lies inside. Near -20, floats are about 1.9e-6 apart, while the
        // span is only about 1e-7 wide.
        if (first > last)
            continue;

        // Both ends, each end's inner neighbour, and then 65 evenly spaced points.
        std::vector<float> inside { first, last, std::nextafter (first, 1.0f), std::nextafter (last, -100.0f) };

        for (auto k = 0; k <= 64; ++k)
            inside.push_back (static_cast<float> (span.low + (span.high - span.low) * k / 64.0));

        // Points the span rejects, such as a neighbour that stepped outside, are passed over;
        // every accepted point must give exactly the coefficient's bits.
        for (const auto x : inside)
            if (span.contains (static_cast<double> (x)))
                EXPECT_EQ (std::bit_cast<std::uint32_t> (std::exp (x)), std::bit_cast<std::uint32_t> (coefficient)) << x;
    }

    // Nothing is known for a coefficient that no finite exponent gives.
    for (const auto coefficient : { 0.0f, -0.5f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        // Each such span must reject all three exponents below.
        const auto span = TubeCompressor::releaseExponentSpan (coefficient);

        for (const auto x : { -1.0, 0.0, std::log (0.5) })
            EXPECT_FALSE (span.contains (x)) << coefficient;
    }
}

TEST (StageReference, BatchTanhIsTheCorrectlyRoundedTanhButForRareTies)
{
    // A sweep over every magnitude the saturation meets and beyond, both signs, with a count
    // that is no multiple of four so the plain tail runs as well as the paired path.
    std::vector<float> values;

    // Steps of 0.01 % from 1e-9 to 12, about 232,000 magnitudes, each followed by its negative.
    for (auto x = 1.0e-9f; x < 12.0f; x *= 1.0001f)
    {
        values.push_back (x);
        values.push_back (-x);
    }

    values.push_back (0.0f);
    // 2n + 1 entries is odd, so never a multiple of four; the assert keeps it so if the sweep
    // changes.
    ASSERT_NE (values.size() % 4, 0u);

    auto results = values;
    tanhbatch::tanhInPlace (results.data(), static_cast<int> (results.size()));

    auto offByOne = 0;

    for (size_t i = 0; i < values.size(); ++i)
    {
        const auto expected = correctlyRoundedTanh (values[i]);

        if (juce::exactlyEqual (results[i], expected))
            continue;

        ++offByOne;
        // A mismatch must be the float right next to the correctly rounded one, on the result's
        // side, never further away.
        ASSERT_EQ (results[i], std::nextafter (expected, results[i])) << "tanh (" << values[i] << ")";
    }

    // Fewer than one mismatch per thousand values.
    EXPECT_LT (offByOne, static_cast<int> (values.size() / 1000));
    // Zero was pushed last, so it goes through the tail and must come back exactly 0.
    EXPECT_EQ (results.back(), 0.0f);
}

//==============================================================================
namespace
{
using PlainDelay = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear>;
using PlainPreDelay = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::None>;

juce::dsp::ProcessSpec specFor (const MarnelAudioProcessor& p, int blockSize)
{
    // Always two channels, matching the two-channel views runSideBySide hands out.
    return { p.sampleRate, static_cast<juce::uint32> (blockSize), 2 };
}

/** The echo with JUCE's delay line, on a processor's own smoothers, tone states and
    parameters. */
void plainEcho (MarnelAudioProcessor& p, PlainDelay& line, juce::AudioBuffer<float>& buffer, int numChannels)
{
    const auto rate = static_cast<float> (p.sampleRate);
    // Targets are reset from the parameters on every call, so a change between blocks becomes a
    // ramp through the smoothers. 90 ms at 44.1 kHz is a delay of 3969 samples.
    p.echoDelaySmoother.setTargetValue (p.delayTimeValue.load() * 0.001f * rate);
    p.echoFeedbackSmoother.setTargetValue (p.delayFeedbackValue.load() * 0.01f);
    // Off sets a wet target of 0, so switching off fades the echo out instead of cutting it.
    p.echoWetSmoother.setTargetValue (p.delayOnValue.load() > 0.5f ? p.delayMixValue.load() * 0.01f : 0.0f);
    // One-pole low-pass coefficient 1 − e^(−2πf/rate): 20 kHz at 44.1 kHz gives about 0.942.
    const auto toneCoeff = 1.0f - std::exp (p.delayToneValue.load() * -6.2831855f / rate);
    // Ping-pong needs two channels; with one channel the plain echo runs instead.
    const auto pingPong = p.delayPingPongValue.load() > 0.5f && numChannels == 2;

    for (auto i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto delay = p.echoDelaySmoother.getNextValue();
        const auto feedback = p.echoFeedbackSmoother.getNextValue();
        const auto w = p.echoWetSmoother.getNextValue();
        // The mix law keeps both sides at full level in the middle. w = 0.5 gives 1 and 1; w =
        // 0.25 gives wet 0.5 and dry 1; w = 0.8 gives wet 1 and dry 0.4.
        const auto wet = std::min (2.0f * w, 1.0f);
        const auto dry = std::min (2.0f * (1.0f - w), 1.0f);
        float t[2] = { 0.0f, 0.0f };

        for (auto c = 0; c < numChannels; ++c)
        {
            auto& state = p.echoToneState[(size_t) c];
            // Each channel reads the line at the smoothed delay before anything is pushed this
            // sample, then passes through its own tone filter.
            state = (line.popSample (c, delay) - state) * toneCoeff + state;
            t[c] = state;
        }

        const auto l = buffer.getSample (0, i);
        const auto r = numChannels == 2 ? buffer.getSample (1, i) : 0.0f;

        if (pingPong)
        {
            // The left line takes the mono mix of the input plus the right echo's feedback, and
            // the right line only the left echo's feedback, so echoes alternate between the sides.
            line.pushSample (0, (r + l) * 0.5f + t[1] * feedback);
            line.pushSample (1, t[0] * feedback);
        }
        else
        {
            // Plain echo: each line is fed its own input plus its own echo's feedback.
            line.pushSample (0, t[0] * feedback + l);

            if (numChannels == 2)
                line.pushSample (1, t[1] * feedback + r);
        }

        // The filtered echo is mixed with the dry input by the law above.
        buffer.setSample (0, i, t[0] * wet + dry * l);

        if (numChannels == 2)
            buffer.setSample (1, i, dry * r + t[1] * wet);
    }
}

/** The plate the plain way on a plate's own members, one element step at a time through the
    lines' `read` and `write`, with a correctly rounded sine. */
void plainPlate (PlateReverb& p, const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numSamples)
{
    const auto allpass = [] (ReverbDelayLine& line, float x, float a)
    {
        // Allpass: with d the line's value at its full length, v = x − a·d is written and a·v + d
        // returned.
        const auto d = line.read (line.length);
        const auto v = x - a * d;
        line.write (v);
        return a * v + d;
    };

    const auto modulatedAllpass = [] (ReverbDelayLine& line, float x, float m)
    {
        auto d = line.read (line.length);

        // With no modulation, the element at full length is read directly. Otherwise position
        // length + m is read by linear interpolation between its two neighbours.
        if (! juce::exactlyEqual (m, 0.0f))
        {
            const auto position = static_cast<float> (line.length) + m;
            const auto whole = static_cast<int> (position);
            const auto fraction = position - static_cast<float> (whole);
            d = line.read (whole) + (line.read (whole + 1) - line.read (whole)) * fraction;
        }

        // Fixed coefficient 0.7, with the signs mirrored from the plain allpass above.
        const auto v = x + 0.7f * d;
        line.write (v);
        return d - 0.7f * v;
    };

    const auto delay = [] (ReverbDelayLine& line, float x)
    {
        line.write (x);
        return line.read (line.length);
    };

    const auto taps = [] (const std::vector<ReverbTap>& list)
    {
        auto sum = 0.0f;

        // Sums each tap's line value at its offset, times the tap's sign.
        for (const auto& tap : list)
            sum += static_cast<float> (tap.sign) * tap.line->read (tap.offset);

        return sum;
    };

    // Sine computed in long double and rounded once to float.
    const auto sine = [] (float x) { return static_cast<float> (std::sin (static_cast<long double> (x))); };
    // Coefficients of the four input diffusers, in order.
    constexpr float coefficients[] = { 0.75f, 0.75f, 0.625f, 0.625f };

    for (auto j = 0; j < numSamples; ++j)
    {
        // Two channels are averaged; with no right input the left is used alone.
        const auto x = inRight != nullptr ? (inLeft[j] + inRight[j]) * 0.5f : inLeft[j];
        // Input bandwidth filter: each step takes 0.9995 of the way to the input, so nearly
        // everything passes.
        p.bandwidthState = (x - p.bandwidthState) * 0.9995f + p.bandwidthState;
        auto diffused = p.bandwidthState;

        for (auto k = 0; k < 4; ++k)
            diffused = allpass (p.inputDiffusers[k], diffused, coefficients[k]);

        p.lfoPhase += p.lfoIncrement;

        // The LFO phase wraps at 2π.
        if (p.lfoPhase > 6.2831855f)
            p.lfoPhase -= 6.2831855f;

        const auto mL = sine (p.lfoPhase) * p.excursion;
        // The right tank's modulation runs a quarter turn ahead of the left's.
        const auto mR = sine (p.lfoPhase + 1.5707964f) * p.excursion;

        // Each tank is fed the other tank's previous output times decay, plus the diffused input;
        // this cross-coupling sustains the tail.
        auto left = delay (p.leftDelay1, modulatedAllpass (p.leftModulatedAllpass, p.decay * p.rightTankOut + diffused, mL));
        // Damping is a one-pole low-pass whose step is 1 − damping: damping 0 passes the signal
        // unchanged, and values near 1 darken it.
        p.leftDampState = (left - p.leftDampState) * (1.0f - p.damping) + p.leftDampState;
        left = delay (p.leftDelay2, allpass (p.leftAllpass, p.leftDampState * p.decay, p.decayDiffusion2));

        auto right = delay (p.rightDelay1, modulatedAllpass (p.rightModulatedAllpass, p.decay * p.leftTankOut + diffused, mR));
        p.rightDampState = (right - p.rightDampState) * (1.0f - p.damping) + p.rightDampState;
        right = delay (p.rightDelay2, allpass (p.rightAllpass, p.rightDampState * p.decay, p.decayDiffusion2));

        // Kept for the other tank's input on the next sample.
        p.leftTankOut = left;
        p.rightTankOut = right;

        const auto yL = taps (p.leftTaps);
        const auto yR = taps (p.rightTaps);
        // Mid is 0.3 × (yL + yR) and side is 0.3 × (yL − yR) × width, so width 0 gives both
        // outputs the mid signal.
        const auto mid = (yR * 0.6f + yL * 0.6f) * 0.5f;
        const auto side = (yL * 0.6f - yR * 0.6f) * 0.5f * p.width;
        outLeft[j] = side + mid;

        // With no right output, only the left is written.
        if (outRight != nullptr)
            outRight[j] = mid - side;
    }
}

/** The reverb send with JUCE's pre-delay line and state-variable filter around a plate. */
struct PlainSend
{
    // Built with no capacity; prepare sets its maximum.
    PlainPreDelay preDelay { 0 };
    juce::dsp::StateVariableTPTFilter<float> lowCut;

    void prepare (const MarnelAudioProcessor& p, int blockSize)
    {
        preDelay.prepare (specFor (p, blockSize));
        // Room for 200 ms plus two samples: 19202 samples at 96 kHz.
        preDelay.setMaximumDelayInSamples (static_cast<int> (std::ceil (p.sampleRate * 0.2)) + 2);
        lowCut.prepare (specFor (p, blockSize));
        // JUCE's state-variable filter in high-pass mode serves as the reverb's low cut.
        lowCut.setType (juce::dsp::StateVariableTPTFilterType::highpass);
    }

    template <typename Plate>
    void process (MarnelAudioProcessor& p, juce::AudioBuffer<float>& buffer, int numChannels, Plate&& plate)
    {
        const auto n = buffer.getNumSamples();
        // A cleared two-channel send buffer, so with one input channel the second channel stays
        // silent.
        juce::AudioBuffer<float> send (2, n);
        send.clear();
        // Pre-delay in samples from the milliseconds parameter: 200 ms at 44.1 kHz is 8820.
        preDelay.setDelay (static_cast<float> (p.sampleRate) * (p.reverbPreDelayValue.load() * 0.001f));
        lowCut.setCutoffFrequency (p.reverbLowCutValue.load());
        // Size, damping and width reach the plate as fractions of their percent values.
        p.plateReverb.setParameters (p.reverbSizeValue.load() * 0.01f, p.reverbDampingValue.load() * 0.01f, p.reverbWidthValue.load() * 0.01f);
        p.reverbWetSmoother.setTargetValue (p.reverbOnValue.load() > 0.5f ? p.reverbMixValue.load() * 0.01f : 0.0f);

        // Each channel runs whole through pre-delay and low cut before the next. The filters keep
        // state per channel, so this order gives the same result as interleaving.
        for (auto c = 0; c < numChannels; ++c)
            for (auto i = 0; i < n; ++i)
            {
                preDelay.pushSample (c, buffer.getSample (c, i));
                send.setSample (c, i, lowCut.processSample (c, preDelay.popSample (c)));
            }

        // The plate works in place on the send; with one channel its right input and output are
        // null.
        plate (send.getWritePointer (0), numChannels == 2 ? send.getWritePointer (1) : nullptr, n);

        for (auto i = 0; i < n; ++i)
        {
            const auto w = p.reverbWetSmoother.getNextValue();
            // The same wet and dry law as the echo.
            const auto wet = std::min (2.0f * w, 1.0f);
            const auto dry = std::min (2.0f * (1.0f - w), 1.0f);

            for (auto c = 0; c < numChannels; ++c)
                buffer.setSample (c, i, wet * send.getSample (c, i) + dry * buffer.getSample (c, i));
        }
    }
};

struct SendCase
{
    const char* name;
    int blockSize;
    int numChannels;
    // Parameter IDs with values in their own units, applied before prepareToPlay.
    std::vector<std::pair<const char*, float>> settings;
    // Changed a third of the way in: ramps of the delay, feedback and mixes.
    std::vector<std::pair<const char*, float>> laterSettings;
};

const SendCase sendCases[] = {
    { "defaults", 512, 2, {}, { { ParameterIds::delayTime, 90.0f }, { ParameterIds::reverbMix, 60.0f } } },
    { "ping-pong, long and loud", 64, 2,
      { { ParameterIds::delayPingPong, 1.0f }, { ParameterIds::delayTime, 2000.0f }, { ParameterIds::delayFeedback, 95.0f },
        { ParameterIds::reverbPreDelay, 200.0f }, { ParameterIds::reverbLowCut, 1000.0f } },
      { { ParameterIds::delayFeedback, 10.0f }, { ParameterIds::delayMix, 100.0f }, { ParameterIds::reverbPreDelay, 0.0f } } },
    { "short echo, switching off", 2048, 2, { { ParameterIds::delayTime, 1.0f }, { ParameterIds::delayTone, 20000.0f } },
      { { ParameterIds::delayOn, 0.0f }, { ParameterIds::reverbOn, 0.0f }, { ParameterIds::delayTime, 700.0f } } },
    { "one channel", 300, 1, { { ParameterIds::delayPingPong, 1.0f } }, { { ParameterIds::reverbLowCut, 20.0f } } },
};

void applySettings (MarnelAudioProcessor& processor, const std::vector<std::pair<const char*, float>>& settings)
{
    // Sets each parameter through the test helper, in list order.
    for (const auto& [id, value] : settings)
        testing_helpers::setParameter (processor, id, value);
}
} // namespace

TEST (StageReference, EchoAndReverbMatchJucesDelayLinesAndFilterAndThePlainPlate)
{
    for (const auto& test : sendCases)
    {
        for (const auto rate : { 44100.0, 96000.0 })
        {
            SCOPED_TRACE (std::string (test.name) + " at " + std::to_string ((int) rate));
            MarnelAudioProcessor fast, plain;

            // Both processors get the same settings before preparing, so they start identically.
            for (auto* p : { &fast, &plain })
            {
                applySettings (*p, test.settings);
                p->prepareToPlay (rate, test.blockSize);
            }

            PlainDelay echoLine;
            echoLine.prepare (specFor (plain, test.blockSize));
            // The plain side's echo line, sized for 2 s plus two samples: 88202 at 44.1 kHz.
            echoLine.setMaximumDelayInSamples (static_cast<int> (std::ceil (2.0 * rate)) + 2);
            PlainSend send;
            send.prepare (plain, test.blockSize);
            auto changed = false;

            const auto difference = runSideBySide (makeSpeechLike (rate, 3.0), rate, test.blockSize, [&] (double t)
            {
                // std::exchange sets the flag and returns its old value, so the later settings are
                // applied once, at the first block that starts after 1 s.
                if (t > 1.0 && ! std::exchange (changed, true))
                    for (auto* p : { &fast, &plain })
                        applySettings (*p, test.laterSettings);
            },
            [&] (juce::AudioBuffer<float>& block)
            {
                // The echo's output feeds the reverb, and the plain side keeps the same order.
                fast.processEcho (block, test.numChannels);
                fast.processReverb (block, test.numChannels);
            },
            [&] (juce::AudioBuffer<float>& block)
            {
                plainEcho (plain, echoLine, block, test.numChannels);
                send.process (plain, block, test.numChannels, [&] (float* left, float* right, int n)
                {
                    // The plate works in place on the send buffer.
                    plainPlate (plain.plateReverb, left, right, left, right, n);
                });
            });

            EXPECT_LE (difference, floatRounding);
        }
    }
}

TEST (StageReference, BatchSineIsTheCorrectlyRoundedSineButForRareTies)
{
    // Every phase the plate's LFO takes (0 to 2 pi, plus a quarter turn), in fine steps.
    std::vector<float> values;

    // Steps of 1e-4 from 0 to 8, about 80,000 phases. Adding in float makes the steps drift
    // slightly, which does not matter for coverage.
    for (auto x = 0.0f; x < 8.0f; x += 1.0e-4f)
        values.push_back (x);

    // π/2 as a float, pushed last, so it lands in the batch's leftover tail.
    values.push_back (1.5707964f);
    ASSERT_NE (values.size() % 4, 0u);

    auto results = values;
    sinebatch::sinInPlace (results.data(), static_cast<int> (results.size()));
    auto offByOne = 0;

    for (size_t i = 0; i < values.size(); ++i)
    {
        const auto expected = static_cast<float> (std::sin (static_cast<long double> (values[i])));

        if (juce::exactlyEqual (results[i], expected))
            continue;

        ++offByOne;
        // A mismatch must be the float right next to the correctly rounded sine, on the result's
        // side.
        ASSERT_EQ (results[i], std::nextafter (expected, results[i])) << "sin (" << values[i] << ")";
    }

    EXPECT_LT (offByOne, static_cast<int> (values.size() / 1000));
}

//==============================================================================
namespace
{
/** The de-esser the plain way on a de-esser's own members, with a correctly rounded power. */
void plainDeEsser (DeEsser& s, juce::AudioBuffer<float>& buffer, int numChannels)
{
    const auto follow = [] (float state, float input, float rising, float falling)
    {
        // One-pole follower with separate rise and fall coefficients, chosen by whether the input
        // is above the state.
        return (state - input) * (input > state ? rising : falling) + input;
    };

    for (auto i = 0; i < buffer.getNumSamples(); ++i)
    {
        auto sum = 0.0f;

        for (auto c = 0; c < numChannels; ++c)
            sum += buffer.getSample (c, i);

        // The channels are averaged into one detector signal, so every channel gets the same
        // reduction.
        const auto mono = sum / static_cast<float> (numChannels);
        const auto hp = s.detector.step (mono).highPass;
        // Envelopes of power: the band's squared high-pass output against the full signal's
        // square.
        s.bandEnvelope = follow (s.bandEnvelope, hp * hp, s.envAttackCoeff, s.envReleaseCoeff);
        s.fullEnvelope = follow (s.fullEnvelope, mono * mono, s.envAttackCoeff, s.envReleaseCoeff);

        auto target = 0.0f;

        // Below 1e-6 of full-band power the target stays 0, which also keeps near-silence out of
        // the division.
        if (s.fullEnvelope > 1.0e-6f)
        {
            // How far the band's share of the power lies above the threshold. A share of 0.1 is
            // -10 dB, and with a threshold of -20 dB that is 10 dB of excess.
            const auto excess = 10.0f * std::log10 (s.bandEnvelope / s.fullEnvelope) - s.thresholdDb;

            if (excess > 0.0f)
                target = -std::min (2.0f * excess, s.depthDb);
        }

        // The reduction moves by the attack coefficient while deepening and by the release while
        // recovering.
        s.reductionDb = (s.reductionDb - target) * (s.reductionDb > target ? s.gainAttackCoeff : s.gainReleaseCoeff) + target;
        // Scaled by the on smoother, so switching off ramps the cut away.
        const auto amountDb = s.reductionDb * s.onSmoother.getNextValue();
        // a = 10^(amountDb/40), so a² is the cut as a linear gain: -6 dB gives a ≈ 0.708 and a² ≈
        // 0.501.
        const auto a = static_cast<float> (std::pow (10.0L, static_cast<long double> (amountDb / 40.0f)));

        for (auto c = 0; c < numChannels; ++c)
        {
            auto& f = s.channelFilters[c];
            const auto x = buffer.getSample (c, i);
            // The filter's corner scales with √a, so it moves as the cut deepens.
            const auto bigG = f.g * std::sqrt (a);
            // A trapezoidal state-variable filter with damping √2; a1 to a3 are its per-sample
            // gains.
            const auto a1 = 1.0f / ((bigG + 1.4142135f) * bigG + 1.0f);
            const auto a2 = a1 * bigG;
            const auto a3 = a2 * bigG;
            const auto d = x - f.s2;
            const auto bp = a1 * f.s1 + a2 * d;
            const auto lp = f.s2 + a2 * f.s1 + a3 * d;
            // Each integrator state steps to twice its output minus itself.
            f.s1 = 2.0f * bp - f.s1;
            f.s2 = 2.0f * lp - f.s2;
            // Weights a² on the input, √2·a·(1 − a) on the band-pass and 1 − a² on the low-pass.
            // The lows keep unity gain (a² + 1 − a² = 1), while the highs take a².
            buffer.setSample (c, i, a * a * x + 1.4142135f * a * (1.0f - a) * bp + (1.0f - a * a) * lp);
        }
    }
}
} // namespace

TEST (StageReference, DeEsserMatchesThePlainArithmetic)
{
    struct Case
    {
        const char* name;
        int blockSize, numChannels;
        float frequency, amount;
        bool switchOffLater;
    };

    const Case cases[] = {
        { "defaults", 512, 2, 6500.0f, 35.0f, false },
        { "deep and low, odd blocks", 300, 2, 3000.0f, 100.0f, false },
        { "switched off later", 64, 2, 9000.0f, 60.0f, true },
        { "one channel", 2048, 1, 5000.0f, 80.0f, false },
        { "blocks shorter than a piece", 7, 2, 6000.0f, 90.0f, true },
    };

    for (const auto& test : cases)
    {
        for (const auto rate : { 44100.0, 96000.0 })
        {
            SCOPED_TRACE (std::string (test.name) + " at " + std::to_string ((int) rate));
            DeEsser fast, plain;

            for (auto* d : { &fast, &plain })
            {
                // Both prepared and set identically, so they start equal.
                d->prepare (rate);
                d->setFrequency (test.frequency);
                d->setAmount (test.amount);
            }

            const auto difference = runSideBySide (makeSpeechLike (rate, 2.0), rate, test.blockSize, [&] (double t)
            {
                // Off from 1 s onward, in the cases that ask for it.
                const auto on = ! (test.switchOffLater && t > 1.0);
                fast.setEnabled (on);
                plain.setEnabled (on);
            },
            [&] (juce::AudioBuffer<float>& block) { fast.process (block, test.numChannels); },
            [&] (juce::AudioBuffer<float>& block) { plainDeEsser (plain, block, test.numChannels); });

            EXPECT_LE (difference, floatRounding);
            // The reduction state is compared as well as the output.
            EXPECT_NEAR (fast.reductionDb, plain.reductionDb, 1.0e-5f);
        }
    }
}

TEST (StageReference, InlinePowerOfTenIsTheCorrectlyRoundedPowerButForRareTies)
{
    // Every exponent the stages form, and beyond: the compressor's gain in dB times 0.05 and
    // the de-esser's reduction over 40, from deep cuts to full makeup.
    auto offByOne = 0;
    auto count = 0;

    // About 284,000 exponents from -8 to 2.5.
    for (auto x = -8.0f; x < 2.5f; x += 3.7e-5f, ++count)
    {
        const auto expected = static_cast<float> (std::pow (10.0L, static_cast<long double> (x)));
        const auto actual = fastexp::pow10 (x);

        if (juce::exactlyEqual (actual, expected))
            continue;

        ++offByOne;
        // A mismatch must be the float right next to the correctly rounded power, on the result's
        // side.
        ASSERT_EQ (actual, std::nextafter (expected, actual)) << "10^" << x;
    }

    EXPECT_LT (offByOne, count / 1000);
    // 10^0 must be exactly 1, so a gain of 0 dB leaves samples untouched.
    EXPECT_EQ (fastexp::pow10 (0.0f), 1.0f);

    // The batch gives the very bits of the one-at-a-time power, including its odd tail.
    std::vector<float> exponents;

    for (auto x = -8.0f; x < 2.5f; x += 1.3e-3f)
        exponents.push_back (x);

    // An extreme exponent, far below what a float can represent, pushed last.
    exponents.push_back (-80.0f);
    auto powers = exponents;
    fastexp::pow10InPlace (powers.data(), static_cast<int> (powers.size()));

    // Compared as bit patterns, so differences that == would hide, such as the sign of a zero,
    // still fail.
    for (size_t i = 0; i < exponents.size(); ++i)
        ASSERT_EQ (std::bit_cast<std::uint32_t> (powers[i]), std::bit_cast<std::uint32_t> (fastexp::pow10 (exponents[i]))) << exponents[i];
}

TEST (StageReference, InlineLogarithmIsTheCorrectlyRoundedLogButForRareTies)
{
    // Energy ratios and side-chain peaks from far below any threshold to well above full
    // scale, a step of about 2e-5 in relative terms so every mantissa region is met, and
    // subnormals, which take the scaled path.
    auto offByOne = 0;
    auto count = 0;
    std::vector<float> checked;

    // Counts and records each value, so the batch below can be checked against exactly the same
    // inputs.
    const auto check = [&] (float x)
    {
        ++count;
        checked.push_back (x);
        const auto expected = static_cast<float> (std::log10 (static_cast<long double> (x)));
        const auto actual = fastlog::log10 (x);

        if (juce::exactlyEqual (actual, expected))
            return;

        ++offByOne;
        ASSERT_EQ (actual, std::nextafter (expected, actual)) << "log10 " << x;
    };

    // About 1.84 million values from 1e-12 to 1e4.
    for (auto x = 1.0e-12f; x < 1.0e4f; x *= 1.00002f)
        check (x);

    // Subnormals are too coarse for a relative step; every 997th one is taken instead.
    for (auto bits = 1u; bits < 0x00800000u; bits += 997u)
        check (std::bit_cast<float> (bits));

    EXPECT_LT (offByOne, count / 1000);

    // Powers of ten must give exact integers. 1e-30f is not exactly 10^-30, but its log still
    // rounds to -30.
    for (const auto [x, exact] : { std::pair { 1.0f, 0.0f }, { 10.0f, 1.0f }, { 100.0f, 2.0f }, { 0.001f, -3.0f }, { 1.0e-30f, -30.0f } })
        EXPECT_EQ (fastlog::log10 (x), exact) << x;

    // The batch gives the very same bits, four at a time and in the odd ones left over.
    auto batch = checked;
    // All but the last three in one call, and the last three, fewer than four, in a call of their
    // own, so the leftover path is compared too.
    fastlog::log10InPlace (batch.data(), static_cast<int> (batch.size()) - 3);
    fastlog::log10InPlace (batch.data() + batch.size() - 3, 3);

    for (size_t k = 0; k < checked.size(); ++k)
        ASSERT_EQ (std::bit_cast<std::uint32_t> (batch[k]), std::bit_cast<std::uint32_t> (fastlog::log10 (checked[k]))) << checked[k];
}
