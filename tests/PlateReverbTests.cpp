/*
 * Tests PlateReverb through its inner state and its output, then the reverb send of the processor
 * chain through ChainHarness. The plate tests read delay-line lengths, tap offsets, buffer sizes
 * and mapped parameters straight from the object after prepare or setParameters, and run impulses
 * and noise through process, whose input and output pointers may name the same buffer. The send
 * tests set the reverb parameters at 48 kHz and check pre-delay, low cut, the wet and dry law and
 * bypass, and that blocks longer than the size announced at prepare give the same output as
 * announced blocks.
 */
#include "ChainHarness.h"

#include "dsp/PlateReverb.h"

namespace id = ParameterIds;

namespace
{
// The rate at which the plate's lengths are unscaled; at any other rate the expected lengths are
// these times rate / tuningRate.
constexpr double tuningRate = 29761.0;

// Refers into a plate, so it must not outlive the plate it came from.
struct NamedLine
{
    const char* name;
    const ReverbDelayLine& line;
};

// The twelve delay lines in a fixed order, which the length lists in the first test follow.
std::vector<NamedLine> elementsOf (const PlateReverb& plate)
{
    return { { "inputDiffusers[0]", plate.inputDiffusers[0] }, { "inputDiffusers[1]", plate.inputDiffusers[1] },
             { "inputDiffusers[2]", plate.inputDiffusers[2] }, { "inputDiffusers[3]", plate.inputDiffusers[3] },
             { "leftModulatedAllpass", plate.leftModulatedAllpass }, { "rightModulatedAllpass", plate.rightModulatedAllpass },
             { "leftAllpass", plate.leftAllpass }, { "rightAllpass", plate.rightAllpass },
             { "leftDelay1", plate.leftDelay1 }, { "leftDelay2", plate.leftDelay2 },
             { "rightDelay1", plate.rightDelay1 }, { "rightDelay2", plate.rightDelay2 } };
}

std::vector<int> offsetsOf (const std::vector<ReverbTap>& taps)
{
    std::vector<int> offsets;

    for (const auto& tap : taps)
        offsets.push_back (tap.offset);

    return offsets;
}

/** Runs an impulse on both inputs through a fresh plate; returns both outputs. */
juce::AudioBuffer<float> plateImpulseResponse (double rate, float width, int numSamples)
{
    PlateReverb plate;
    plate.prepare (rate);
    plate.setParameters (0.5f, 0.5f, width);

    // An impulse on both channels; the same buffer serves as input and output.
    auto buffer = makeImpulse (2, numSamples);
    plate.process (buffer.getReadPointer (0), buffer.getReadPointer (1), buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);
    return buffer;
}
} // namespace

TEST (PlateReverb, ScalesLengthsAndTapsFromTheTuningRate)
{
    struct Case
    {
        double rate;
        std::vector<int> lengths, leftOffsets, rightOffsets;
        float excursion;
    };

    // At 44100 each length is the tuning-rate value × 44100 / 29761 ≈ 1.4818 rounded to nearest,
    // e.g. 142 → 210.4 → 210 and 107 → 158.6 → 159; the excursion is scaled without rounding, 16 →
    // 23.7089.
    const Case cases[] = {
        { tuningRate,
          { 142, 107, 379, 277, 672, 908, 1800, 2656, 4453, 3720, 4217, 3163 },
          { 266, 2974, 1913, 1996, 1990, 187, 1066 },
          { 353, 3627, 1228, 2673, 2111, 335, 121 },
          16.0f },
        { 44100.0,
          { 210, 159, 562, 410, 996, 1345, 2667, 3936, 6598, 5512, 6249, 4687 },
          { 394, 4407, 2835, 2958, 2949, 277, 1580 },
          { 523, 5375, 1820, 3961, 3128, 496, 179 },
          23.708881f },
    };

    for (const auto& c : cases)
    {
        PlateReverb plate;
        plate.prepare (c.rate);

        std::vector<int> lengths;

        // elementsOf keeps the plate's order, so lengths lines up with c.lengths.
        for (const auto& element : elementsOf (plate))
            lengths.push_back (element.line.length);

        EXPECT_EQ (lengths, c.lengths) << c.rate;
        EXPECT_EQ (offsetsOf (plate.leftTaps), c.leftOffsets) << c.rate;
        EXPECT_EQ (offsetsOf (plate.rightTaps), c.rightOffsets) << c.rate;
        EXPECT_FLOAT_EQ (plate.excursion, c.excursion) << c.rate;
    }
}

TEST (PlateReverb, GivesEveryElementAPowerOfTwoBufferLongerThanAnyRead)
{
    for (const auto rate : { 22050.0, tuningRate, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        PlateReverb plate;
        plate.prepare (rate);

        for (const auto& [name, line] : elementsOf (plate))
        {
            // The size is a power of two and the mask is size − 1, so a read index can wrap by
            // masking.
            const auto size = (int) line.buffer.size();
            EXPECT_TRUE (juce::isPowerOfTwo (size)) << name << " at " << rate;
            EXPECT_EQ (line.mask, size - 1) << name;

            // Modulated reads reach up to length + excursion + 1 samples back.
            const auto longestRead = line.length + (line.modulationMargin > 0.0f ? (int) std::ceil (plate.excursion) + 1 : 0);
            EXPECT_GT (size, longestRead) << name << " at " << rate;
        }

        for (const auto* taps : { &plate.leftTaps, &plate.rightTaps })
            for (const auto& tap : *taps)
                EXPECT_LT (tap.offset, (int) tap.line->buffer.size()) << rate;
    }

    // At 44100, inputDiffusers[0] is 210 long in a 256 buffer and leftDelay1 is 6598 long in 8192.
    PlateReverb plate;
    plate.prepare (44100.0);
    EXPECT_EQ (plate.inputDiffusers[0].buffer.size(), 256u);
    EXPECT_EQ (plate.leftDelay1.buffer.size(), 8192u);
}

TEST (PlateReverb, MapsSizeDampingAndWidthAndClampsThem)
{
    struct Case
    {
        float size, damping, width;
        float decay, diffusion, dampingCoeff, widthValue;
    };

    // Size maps 0..1 onto decay 0.2..0.92 and second diffusion 0.35..0.5, damping onto
    // 0.0005..0.8505; inputs clamp, so -0.5, 2 and 1.5 act as 0, 1 and 1.
    for (const auto& c : { Case { 0.0f, 0.0f, 0.0f, 0.2f, 0.35f, 0.0005f, 0.0f },
                           Case { 1.0f, 1.0f, 1.0f, 0.92f, 0.5f, 0.8505f, 1.0f },
                           Case { -0.5f, 2.0f, 1.5f, 0.2f, 0.35f, 0.8505f, 1.0f } })
    {
        PlateReverb plate;
        plate.setParameters (c.size, c.damping, c.width);
        EXPECT_FLOAT_EQ (plate.decay, c.decay) << c.size;
        EXPECT_FLOAT_EQ (plate.decayDiffusion2, c.diffusion) << c.size;
        EXPECT_FLOAT_EQ (plate.damping, c.dampingCoeff) << c.damping;
        EXPECT_FLOAT_EQ (plate.width, c.widthValue) << c.width;
    }
}

TEST (PlateReverb, FirstReachesEachSideThroughItsEarliestTap)
{
    const auto wide = plateImpulseResponse (tuningRate, 1.0f, 1000);
    // The first output lands at index offset − 1: 265 for the left tap at 266 and 352 for the
    // right tap at 353.
    EXPECT_EQ (firstNonZero (wide, 0), 265);
    EXPECT_EQ (firstNonZero (wide, 1), 352);

    // With no width both sides hear the sum of the two tap sets.
    const auto narrow = plateImpulseResponse (tuningRate, 0.0f, 1000);
    EXPECT_EQ (firstNonZero (narrow, 0), 265);
    EXPECT_EQ (firstNonZero (narrow, 1), 265);
}

TEST (PlateReverb, WidthSpreadsMidAndSide)
{
    const auto wide = plateImpulseResponse (44100.0, 1.0f, 44100);
    const auto narrow = plateImpulseResponse (44100.0, 0.0f, 44100);

    auto differences = 0;

    for (auto i = 0; i < 44100; ++i)
    {
        // Width 0 gives 0.3 (yL + yR) on both sides, width 1 gives 0.6 yL and 0.6 yR.
        ASSERT_EQ (narrow.getSample (0, i), narrow.getSample (1, i)) << i;
        // So the narrow output is the mean of the two wide sides, within 1e-6.
        ASSERT_NEAR (narrow.getSample (0, i), 0.5f * (wide.getSample (0, i) + wide.getSample (1, i)), 1.0e-6f) << i;

        if (std::abs (wide.getSample (0, i) - wide.getSample (1, i)) > 1.0e-4f)
            ++differences;
    }

    // More than 40000 of the 44100 wide samples must differ between the sides by over 1e-4.
    EXPECT_GT (differences, 40000);
}

TEST (PlateReverb, ReverberatesAMonoInputIntoTheLeftOutput)
{
    auto stereo = plateImpulseResponse (48000.0, 1.0f, 4800);

    PlateReverb plate;
    plate.prepare (48000.0);
    plate.setParameters (0.5f, 0.5f, 1.0f);
    auto mono = makeImpulse (1, 4800);
    // Null right pointers make a mono call; its output must match, sample for sample, the left of
    // the stereo run that had an impulse on both inputs.
    plate.process (mono.getReadPointer (0), nullptr, mono.getWritePointer (0), nullptr, 4800);

    ASSERT_GT (mono.getMagnitude (0, 0, 4800), 0.01f);

    for (auto i = 0; i < 4800; ++i)
        ASSERT_EQ (mono.getSample (0, i), stereo.getSample (0, i)) << i;
}

TEST (PlateReverb, ABlockSoundsAsItsSamplesOneByOneAtRatesFromLowToHigh)
{
    // A block runs each stage over pieces of it, as long as no stage reads what another writes
    // in the same piece; one sample at a time nothing can overlap. Over a second and a quarter
    // the tank recirculates many times and the LFO wraps once.
    for (const auto rate : { 8000.0, 44100.0, 192000.0 })
    {
        // 1.25 seconds: 10000 samples at 8 kHz, 240000 at 192 kHz.
        const auto numSamples = (int) (rate * 1.25);
        const auto input = makeNoise (2, numSamples, 3);
        juce::AudioBuffer<float> whole (2, numSamples), oneByOne (2, numSamples);
        PlateReverb blockPlate, samplePlate;

        for (auto* plate : { &blockPlate, &samplePlate })
        {
            plate->prepare (rate);
            plate->setParameters (0.9f, 0.3f, 0.8f);
        }

        blockPlate.process (input.getReadPointer (0), input.getReadPointer (1), whole.getWritePointer (0), whole.getWritePointer (1), numSamples);

        for (auto i = 0; i < numSamples; ++i)
            samplePlate.process (input.getReadPointer (0, i), input.getReadPointer (1, i), oneByOne.getWritePointer (0, i), oneByOne.getWritePointer (1, i), 1);

        SCOPED_TRACE (rate);
        // The second half must still carry sound, so the comparison covers a live tail rather than
        // silence.
        ASSERT_GT (whole.getRMSLevel (0, numSamples / 2, numSamples / 2), 0.01f);
        expectIdentical (whole, oneByOne);
    }
}

namespace
{
/** The reverb send alone at 48 kHz: wet only, full width, the low cut at its lowest. */
struct ReverbSendFixture : public ::testing::Test
{
    // Reverb on and fully wet, full width, no pre-delay and the low cut at its 20 Hz minimum; each
    // test changes only what it checks.
    ReverbSendFixture()
    {
        chain.setParameter (id::reverbOn, 1.0f);
        chain.setParameter (id::reverbMix, 100.0f);
        chain.setParameter (id::reverbWidth, 100.0f);
        chain.setParameter (id::reverbPreDelay, 0.0f);
        chain.setParameter (id::reverbLowCut, 20.0f);
    }

    // Takes the buffer by value and prepares the chain before processing, so the caller's input
    // survives and each call starts from a fresh prepare.
    juce::AudioBuffer<float> respond (juce::AudioBuffer<float> buffer)
    {
        chain.prepare();
        chain.process (buffer);
        return buffer;
    }

    ChainHarness chain;
};

// At 48 kHz the left side's earliest tap (266 at the tuning rate) sits at 429 samples.
constexpr int leftArrival = 428;
} // namespace

TEST_F (ReverbSendFixture, DelaysTheSendByThePreDelay)
{
    struct Case
    {
        float milliseconds;
        int samples;
    };

    // Pre-delay in samples is milliseconds × 48: 20 ms gives 960 and 200 ms gives 9600.
    for (const auto& c : { Case { 0.0f, 0 }, Case { 20.0f, 960 }, Case { 200.0f, 9600 } })
    {
        chain.setParameter (id::reverbPreDelay, c.milliseconds);
        const auto output = respond (makeImpulse (2, 12000));
        // The first output moves by exactly the pre-delay, on top of the plate's own 428.
        EXPECT_EQ (firstNonZero (output, 0), leftArrival + c.samples) << c.milliseconds;
    }
}

TEST_F (ReverbSendFixture, CutsLowFrequenciesFromTheSend)
{
    // Two seconds of a 50 Hz sine at amplitude 0.5 on both channels; only the last 48000 samples
    // are measured.
    juce::AudioBuffer<float> hum (2, 96000);

    for (auto c = 0; c < 2; ++c)
        for (auto i = 0; i < 96000; ++i)
            hum.setSample (c, i, 0.5f * std::sin (juce::MathConstants<float>::twoPi * 50.0f * (float) i / 48000.0f));

    const auto open = respond (hum);
    chain.setParameter (id::reverbLowCut, 1000.0f);
    const auto cut = respond (hum);

    const auto openDb = juce::Decibels::gainToDecibels (open.getRMSLevel (0, 48000, 48000));
    const auto cutDb = juce::Decibels::gainToDecibels (cut.getRMSLevel (0, 48000, 48000));
    // Raising the low cut from 20 Hz to 1000 Hz must take more than 30 dB off the 50 Hz signal.
    EXPECT_LT (cutDb, openDb - 30.0f);
}

TEST_F (ReverbSendFixture, MixesWetAndDryByOneLaw)
{
    const auto input = makeNoise (2, 9600);
    // At 100 % mix the output is the wet signal alone, the reference for the other mixes.
    const auto wet = respond (input);
    ASSERT_GT (wet.getRMSLevel (0, 4800, 4800), 0.01f);

    struct Case
    {
        float mix, wetGain, dryGain;
    };

    // Wet gain is mix / 50 and dry gain (100 − mix) / 50, each capped at 1: 25 % gives 0.5 and 1,
    // and 75 % gives 1 and 0.5.
    for (const auto& c : { Case { 0.0f, 0.0f, 1.0f }, Case { 25.0f, 0.5f, 1.0f }, Case { 50.0f, 1.0f, 1.0f }, Case { 75.0f, 1.0f, 0.5f } })
    {
        chain.setParameter (id::reverbMix, c.mix);
        const auto output = respond (input);

        for (auto channel = 0; channel < 2; ++channel)
            for (auto i = 0; i < input.getNumSamples(); ++i)
                ASSERT_NEAR (output.getSample (channel, i), c.wetGain * wet.getSample (channel, i) + c.dryGain * input.getSample (channel, i), 1.0e-5f)
                    << c.mix << " % at " << i;
    }
}

TEST_F (ReverbSendFixture, PassesTheInputExactlyWhileOffAndKeepsTheTail)
{
    chain.setParameter (id::reverbMix, 50.0f);
    chain.prepare();
    chain.expectTransparentOnceSwitchedOff ({ id::reverbOn });

    // The plate kept running while off: switched on again over silence, its tail is heard.
    chain.setParameter (id::reverbOn, 1.0f);
    juce::AudioBuffer<float> silence (2, 9600);
    silence.clear();
    chain.process (silence);
    // Samples 2400 to 9600 of the silence must carry tail energy above 0.01 RMS.
    EXPECT_GT (silence.getRMSLevel (0, 2400, 7200), 0.01f);
}

TEST (ReverbSend, ProcessesBlocksLongerThanAnnouncedAsItsAnnouncedBlocksWithoutGrowing)
{
    constexpr int announced = 64;
    constexpr int streamLength = 4800;

    // The same stream in blocks of the announced size, or in blocks one longer, 3 and 8 times
    // as long and then all the rest at once. The wet amount ramps across the first 2400
    // samples, and the 20 ms pre-delay is longer than a block.
    const auto run = [&] (int numChannels, bool longBlocks)
    {
        // Two channels or one, in and out, at 48 kHz, with 64 samples announced at prepare.
        ChainHarness chain (numChannels, numChannels, 48000.0, announced);
        chain.setParameter (id::reverbOn, 1.0f);
        chain.setParameter (id::reverbMix, 20.0f);
        chain.prepare();
        // Set after prepare, so the change is heard within the stream.
        chain.setParameter (id::reverbMix, 60.0f);

        auto buffer = makeNoise (numChannels, streamLength, 9);
        juce::MidiBuffer midi;
        // Block sizes 65, 192 and 512, then the rest, 4800 − 769 = 4031 samples; the fourth size
        // takes whatever remains, so block never passes index 3.
        const int longSizes[] = { announced + 1, 3 * announced, 8 * announced, streamLength };

        for (auto start = 0, block = 0; start < buffer.getNumSamples(); ++block)
        {
            const auto length = juce::jmin (longBlocks ? longSizes[block] : announced, buffer.getNumSamples() - start);
            // The piece refers to the stream buffer's channels from start, so processing writes
            // the output back in place.
            juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), numChannels, start, length);
            chain.processor.processBlock (piece, midi);
            start += length;
        }

        // The scratch buffer keeps its announced 64 samples after blocks of up to 4031.
        EXPECT_EQ (chain.processor.reverbScratch.getNumSamples(), announced);
        return buffer;
    };

    for (const auto numChannels : { 2, 1 })
    {
        SCOPED_TRACE (numChannels);
        const auto inLongBlocks = run (numChannels, true);
        const auto inAnnouncedBlocks = run (numChannels, false);

        // The stream's second half must carry sound before the two runs are compared.
        EXPECT_GT (inLongBlocks.getRMSLevel (0, 2400, 2400), 0.01f);
        expectIdentical (inLongBlocks, inAnnouncedBlocks);
    }
}
