#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

/** Rendering, pixel and mouse helpers shared by the widget tests. Everything draws into
    software images, so no display is needed. */
namespace testing_helpers
{
/** Paints the component and its children into a transparent image of its size. */
inline juce::Image render (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, false);
    return image;
}

/** A transparent image of the given size with whatever draw paints on it. */
inline juce::Image draw (int width, int height, const std::function<void (juce::Graphics&)>& paint)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    paint (g);
    return image;
}

inline juce::Image solidImage (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), colour);
    return image;
}

/** A transparent 256 x 256 knob face whose only mark is a red pointer near its top edge, 100
    face pixels above the centre. */
inline juce::Image pointerKnobFace()
{
    juce::Image face (juce::Image::ARGB, 256, 256, true);
    face.clear ({ 118, 8, 20, 40 }, juce::Colours::red);
    return face;
}

inline juce::Colour pixelAt (const juce::Image& image, juce::Point<float> point)
{
    return image.getPixelAt (static_cast<int> (std::floor (point.x)), static_cast<int> (std::floor (point.y)));
}

/** The point at radius along angle (radians clockwise from 12 o'clock) about centre. */
inline juce::Point<float> polar (juce::Point<float> centre, float angle, float radius)
{
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

inline int countPixels (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& predicate)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (predicate (image.getPixelAt (x, y)))
                ++count;

    return count;
}

inline int countPixels (const juce::Image& image, const std::function<bool (juce::Colour)>& predicate)
{
    return countPixels (image, image.getBounds(), predicate);
}

inline juce::uint8 maxAlpha (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& predicate)
{
    juce::uint8 result = 0;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (const auto colour = image.getPixelAt (x, y); predicate (colour))
                result = juce::jmax (result, colour.getAlpha());

    return result;
}

/** Whether any pixel within radius pixels of point satisfies predicate: antialiased thin lines
    rarely cover the one pixel under an exact point. */
inline bool anyPixelNear (const juce::Image& image, juce::Point<float> point, const std::function<bool (juce::Colour)>& predicate, int radius = 1)
{
    const auto centre = point.toInt();
    return countPixels (image, { centre.x - radius, centre.y - radius, 2 * radius + 1, 2 * radius + 1 }, predicate) > 0;
}

inline bool isVisible (juce::Colour c)
{
    return c.getAlpha() > 0x40;
}

/** Mostly opaque and close to pure red, green or blue: the test images' marker colours. */
inline bool isRed (juce::Colour c)
{
    return c.getAlpha() > 200 && c.getRed() > 200 && c.getGreen() < 60 && c.getBlue() < 60;
}

inline bool isGreen (juce::Colour c)
{
    return c.getAlpha() > 200 && c.getGreen() > 200 && c.getRed() < 60 && c.getBlue() < 60;
}

inline bool isBlue (juce::Colour c)
{
    return c.getAlpha() > 200 && c.getBlue() > 200 && c.getRed() < 60 && c.getGreen() < 60;
}

/** Close in every channel, alpha included. */
inline ::testing::AssertionResult coloursNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    const auto near = [tolerance] (int a, int b) { return std::abs (a - b) <= tolerance; };

    if (near (actual.getAlpha(), expected.getAlpha()) && near (actual.getRed(), expected.getRed())
        && near (actual.getGreen(), expected.getGreen()) && near (actual.getBlue(), expected.getBlue()))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (true) << " is not within " << tolerance
                                         << " of " << expected.toDisplayString (true);
}

/** Close in every premultiplied channel: for faint pixels, whose unpremultiplied colour is
    coarse. */
inline ::testing::AssertionResult premultipliedNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    const auto a = actual.getPixelARGB();
    const auto e = expected.getPixelARGB();
    const auto near = [tolerance] (int x, int y) { return std::abs (x - y) <= tolerance; };

    if (near (a.getAlpha(), e.getAlpha()) && near (a.getRed(), e.getRed()) && near (a.getGreen(), e.getGreen()) && near (a.getBlue(), e.getBlue()))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (true) << " is not within " << tolerance
                                         << " of " << expected.toDisplayString (true) << " premultiplied";
}

/** A mouse event on component at position, pressed at downPosition. */
inline juce::MouseEvent mouseEvent (juce::Component& component,
                                    juce::Point<float> position,
                                    juce::Point<float> downPosition,
                                    juce::ModifierKeys modifiers = {},
                                    int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             position,
             modifiers,
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &component,
             &component,
             now,
             downPosition,
             now,
             clicks,
             position != downPosition };
}

/** Counts the repaints a visible component asks for, its children's included, and keeps the
    areas asked for. While installed, the component is not painted through its own paint routine,
    so use it only to count. */
class RepaintCounter : public juce::CachedComponentImage
{
public:
    static RepaintCounter& installOn (juce::Component& component)
    {
        auto* counter = new RepaintCounter (component);
        component.setVisible (true);
        component.setCachedComponentImage (counter);
        counter->reset();
        return *counter;
    }

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return invalidate (owner.getLocalBounds()); }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        ++count;
        areas.push_back (area);
        return true;
    }
    void releaseResources() override {}

    void reset()
    {
        count = 0;
        areas.clear();
    }

    /** How many of the repaints asked for exactly this area. */
    int countOf (juce::Rectangle<int> area) const
    {
        return static_cast<int> (std::count (areas.begin(), areas.end(), area));
    }

    int count = 0;
    std::vector<juce::Rectangle<int>> areas;

private:
    explicit RepaintCounter (juce::Component& component) : owner (component) {}

    juce::Component& owner;
};
} // namespace testing_helpers
