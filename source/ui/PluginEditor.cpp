/*
 * Hosts the amp panel in a resizable window locked to the panel's aspect ratio, from 776x324 up to
 * the design size, and scales the panel to the window.
 */
#include "PluginEditor.h"

#include "processor/PluginProcessor.h"

MarnelAudioProcessorEditor::MarnelAudioProcessorEditor (MarnelAudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit),
      ampPanel (processorToEdit)
{
    addAndMakeVisible (ampPanel);

    setResizable (true, true);
    setResizeLimits (776, 324, AmpPanel::designWidth, AmpPanel::designHeight);
    getConstrainer()->setFixedAspectRatio (static_cast<double> (AmpPanel::designWidth) / AmpPanel::designHeight);
    setSize (1358, 567);
}

void MarnelAudioProcessorEditor::resized()
{
    // The panel keeps its design bounds; one transform maps them to the window.
    const auto scale = static_cast<float> (getWidth()) / static_cast<float> (AmpPanel::designWidth);
    ampPanel.setTransform (juce::AffineTransform::scale (scale));
}
