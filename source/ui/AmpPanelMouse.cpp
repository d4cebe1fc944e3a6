#include "AmpPanel.h"

#include "DesktopActions.h"
#include "HeaderMenu.h"
#include "MakerLinks.h"
#include "processor/PluginProcessor.h"

namespace
{
/** The brand plate with its largest glow layer. */
const juce::Rectangle<int> brandGlowArea { 847, 713, 246, 50 };

/** A swatch takes clicks a little beyond its painted circle. */
constexpr float swatchClickMargin = 4.0f;
} // namespace

juce::Rectangle<float> AmpPanel::getBrandPlateArea()
{
    return { 855.0f, 721.0f, 230.0f, 34.0f };
}

juce::Rectangle<float> AmpPanel::getUpdateNoticeArea()
{
    return updateNoticeArea.toFloat();
}

bool AmpPanel::isOnUpdateNotice (juce::Point<float> position) const
{
    return updateChecker->getStatus() == UpdateStatus::updateAvailable && getUpdateNoticeArea().contains (position);
}

void AmpPanel::mouseMove (const juce::MouseEvent& event)
{
    const auto overBrand = getBrandPlateArea().contains (event.position);
    const auto overUpdate = isOnUpdateNotice (event.position);

    setMouseCursor (overBrand || overUpdate ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);

    if (overBrand != brandHover)
    {
        brandHover = overBrand;
        repaint (brandGlowArea);
    }
}

void AmpPanel::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);

    if (brandHover)
    {
        brandHover = false;
        repaint (brandGlowArea);
    }
}

void AmpPanel::mouseUp (const juce::MouseEvent& event)
{
    // Any button, and also after a drag: the plate is the menu's only way in.
    if (getBrandPlateArea().contains (event.position))
    {
        showHeaderMenu();
        return;
    }

    if (isOnUpdateNotice (event.position))
    {
        openUrl (updateChecker->getDownloadUrl());
        return;
    }

    if (! skinRowEnabled || skins.size() < 2)
        return;

    for (size_t i = 0; i < skins.size(); ++i)
    {
        if (getSkinSwatchArea (static_cast<int> (i)).expanded (swatchClickMargin).contains (event.position))
        {
            selectSkin (skins[i].name);
            return;
        }
    }
}

void AmpPanel::showHeaderMenu()
{
    auto menu = createHeaderMenu (*updateChecker);
    menu.setLookAndFeel (&ampLookAndFeel);

    // The editor scales the panel, so the plate's screen area goes through that transform.
    const auto options = juce::PopupMenu::Options().withTargetScreenArea (localAreaToGlobal (getBrandPlateArea()).getSmallestIntegerContainer());

    showPopupMenu (std::move (menu), options, [panel = juce::Component::SafePointer<AmpPanel> (this)] (int result)
                   {
                       handleHeaderMenuResult (panel, result);
                   });
}

void AmpPanel::handleHeaderMenuResult (juce::Component::SafePointer<AmpPanel> panel, int result)
{
    // The editor may have closed while the menu was open.
    if (panel == nullptr)
        return;

    auto& checker = *panel->updateChecker;

    switch (static_cast<HeaderMenuItem> (result))
    {
        case HeaderMenuItem::about:
            panel->showAboutPanel();
            break;
        case HeaderMenuItem::checkForUpdates:
            // The about panel then shows the check's progress and outcome.
            checker.startCheck();
            panel->showAboutPanel();
            break;
        case HeaderMenuItem::toggleAutoCheck:
            toggleAutomaticUpdateCheck (checker);
            break;
        case HeaderMenuItem::getUpdate:
            openUrl (checker.getDownloadUrl());
            break;
        case HeaderMenuItem::supportOnKofi:
            openUrl (MakerLinks::donationPage());
            break;
        case HeaderMenuItem::visitWebsite:
            openUrl (MakerLinks::productPage());
            break;
    }

    // 0 (dismissed) and unknown IDs do nothing.
}

void AmpPanel::showAboutPanel()
{
    const auto wrapper = audioProcessor.wrapperType;
    const auto format = wrapper == juce::AudioProcessor::wrapperType_Undefined
                            ? juce::String ("VST3")
                            : juce::AudioProcessor::getWrapperTypeDescription (wrapper);

    aboutPanel.reset();
    aboutPanel = std::make_unique<AboutPanel> (*updateChecker, format);
    aboutPanel->setBounds (getLocalBounds());
    addAndMakeVisible (*aboutPanel);

    // Never deleted inside its own mouse handler: the deletion runs later, from the message loop.
    aboutPanel->onClose = [panel = juce::Component::SafePointer<AmpPanel> (this)]
    {
        juce::MessageManager::callAsync ([panel]
                                         {
                                             if (panel != nullptr)
                                                 panel->aboutPanel.reset();
                                         });
    };
}
