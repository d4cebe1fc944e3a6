/*
 * Draws the tube-model choice and changes it by clicks: a press released in the outer strips steps
 * the index back or forward with wrap-around, and one in the middle opens a popup menu of every
 * model. paint reads the current index each time, clamps it into the model table, and draws two
 * arrows around the model's name and tube text. refresh repaints only when the parameter's index
 * differs from lastIndex. Every change goes through setTubeIndex, which wraps the index, sends it
 * to the host in one gesture and then calls refresh.
 */
#include "TubeSelector.h"

#include "DrawingHelpers.h"
#include "dsp/TubeModels.h"

namespace
{
// The click zones are wider than the drawn arrows, so the arrows are easy to hit.
constexpr float clickZone = 0.22f;
// Width of each drawn arrow strip as a share of the width, narrower than clickZone; the middle 68
// % holds the text.
constexpr float arrowZone = 0.16f;
// Share of the height for the model name; the tube text gets the rest, e.g. 40 high gives 21.6 and
// 18.4.
constexpr float nameShare = 0.54f;

const juce::Colour goldColour { 0xffe2c27eu };
const juce::Colour hoverColour { 0xffe8d09bu };
} // namespace

juce::Path makeArrowPath (juce::Rectangle<float> area, bool pointsRight)
{
    const auto centre = area.getCentre();
    // The triangle is 2s tall and 1.1s wide, e.g. a 30 by 40 area gives s = 9: base 4.5 before the
    // centre, tip 5.4 past it.
    const auto s = 0.3f * juce::jmin (area.getWidth(), area.getHeight());
    const auto baseX = pointsRight ? centre.x - 0.5f * s : centre.x + 0.5f * s;
    const auto tipX = pointsRight ? centre.x + 0.6f * s : centre.x - 0.6f * s;

    juce::Path path;
    path.startNewSubPath (baseX, centre.y - s);
    path.lineTo (baseX, centre.y + s);
    path.lineTo (tipX, centre.y);
    path.closeSubPath();
    return path;
}

TubeSelector::TubeSelector (ChoiceParameter* parameter)
    : tubeParam (parameter)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

int TubeSelector::getCurrentIndex() const
{
    return tubeParam->getIndex();
}

void TubeSelector::refresh()
{
    const auto index = getCurrentIndex();

    // lastIndex starts at -1, so the first call repaints for any valid index.
    if (index == lastIndex)
        return;

    lastIndex = index;
    repaint();
}

void TubeSelector::setTubeIndex (int index)
{
    // C++ % keeps the dividend's sign, so adding numTubeModels before the second % maps -1 to
    // numTubeModels - 1 and numTubeModels to 0.
    const auto wrapped = ((index % numTubeModels) + numTubeModels) % numTubeModels;

    // The gesture brackets the change so the host records it as one edit; convertTo0to1 maps the
    // index to the normalised value.
    tubeParam->beginChangeGesture();
    tubeParam->setValueNotifyingHost (tubeParam->convertTo0to1 (static_cast<float> (wrapped)));
    tubeParam->endChangeGesture();

    refresh();
}

juce::PopupMenu TubeSelector::createTubeMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("TUBE");

    for (int i = 0; i < numTubeModels; ++i)
    {
        const auto& model = tubeModels[static_cast<size_t> (i)];
        // IDs are i + 1 because PopupMenu reports 0 for a dismissed menu; handleMenuResult
        // subtracts 1 again.
        menu.addItem (i + 1, juce::String (model.name) + "   " + model.tube, true, i == getCurrentIndex());
    }

    return menu;
}

void TubeSelector::showTubeMenu()
{
    auto menu = createTubeMenu();

    // A menu without a look-and-feel of its own would be drawn in JUCE's default one.
    menu.setLookAndFeel (&getLookAndFeel());
    // showMenuAsync returns at once, so the callback holds a SafePointer instead of this; the
    // selector may be deleted before a choice arrives.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                        [safeThis = juce::Component::SafePointer<TubeSelector> (this)] (int result)
                        { handleMenuResult (safeThis, result); });
}

void TubeSelector::handleMenuResult (juce::Component::SafePointer<TubeSelector> selector, int result)
{
    if (result > 0 && selector != nullptr)
        selector->setTubeIndex (result - 1);
}

void TubeSelector::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void TubeSelector::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

void TubeSelector::mouseUp (const juce::MouseEvent& event)
{
    // Not tested against the bounds: a press released beside the selector still steps.
    const auto f = static_cast<float> (event.x) / static_cast<float> (getWidth());

    // f is the release point as a share of the width, e.g. width 200: x 30 gives 0.15 and steps
    // back, x 170 gives 0.85 and steps forward, x 100 opens the menu.
    if (f < clickZone)
        setTubeIndex (getCurrentIndex() - 1);
    else if (f > 1.0f - clickZone)
        setTubeIndex (getCurrentIndex() + 1);
    else
        showTubeMenu();
}

void TubeSelector::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());

    auto middle = getLocalBounds().toFloat();
    const auto left = middle.removeFromLeft (juce::jmin (w, arrowZone * w));
    // The right strip is clamped to what the left one left over, so middle never gets a negative
    // width.
    const auto right = middle.removeFromRight (juce::jmin (middle.getWidth(), arrowZone * w));

    // Clamped so an out-of-range index still picks a table entry.
    const auto& model = tubeModels[static_cast<size_t> (juce::jlimit (0, numTubeModels - 1, getCurrentIndex()))];

    // mouseEnter and mouseExit repaint so the arrows switch between hover and dimmed colour.
    g.setColour (isMouseOver() ? hoverColour : goldColour.withAlpha (static_cast<juce::uint8> (0xbf)));
    g.fillPath (makeArrowPath (left, false));
    g.fillPath (makeArrowPath (right, true));

    const auto nameHeight = juce::jmin (h, nameShare * h);
    const auto x = juce::roundToInt (middle.getX());
    const auto width = juce::roundToInt (middle.getWidth());

    g.setColour (goldColour);
    g.setFont (serifFont (0.5f * h, true, 0.06f));
    // One line at most; the text may be squeezed to 60 % of its width before it is cut short.
    g.drawFittedText (model.name, { x, 0, width, juce::roundToInt (nameHeight) }, juce::Justification::centredBottom, 1, 0.6f);

    g.setColour (creamColour.withAlpha (static_cast<juce::uint8> (0xd9)));
    g.setFont (serifFont (h - nameHeight, false, 0.08f));
    g.drawFittedText (model.tube,
                      { x, juce::roundToInt (nameHeight), width, juce::roundToInt (h - nameHeight) },
                      juce::Justification::centredTop,
                      1,
                      0.7f);
}
