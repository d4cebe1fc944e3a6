/*
 * Writes each image the artwork set draws as a PNG into the image folder, printing each file's
 * name and size. Given a second folder, it also writes one editor preview per skin and a contact
 * sheet there. main drives the run. writePreviews reuses the images already drawn instead of
 * drawing them again, and momentFor supplies the control state each preview shows. Any failure
 * prints a message to the error stream and ends the run with exit code 1.
 */
#include <iostream>
#include <map>

#include "ArtStyle.h"
#include "ArtworkSet.h"
#include "EditorPreview.h"

namespace
{
    // Returns 1 so that main can end with return fail (...).
    int fail (const juce::String& message)
    {
        std::cerr << "SelvaneArtwork: " << message << std::endl;
        return 1;
    }

    /** Three moments, one per skin, so the previews show the controls in different states. */
    EditorPreview::Moment momentFor (int skinIndex)
    {
        // The braced lists follow Moment's field order, from the sixteen knob positions down to
        // the skin index; any index past 1 gets the third moment.
        switch (skinIndex)
        {
            case 0:
                return { { 0.35f, 0.4f, 0.2f, 0.45f, 0.3f, 0.55f, 0.4f, 0.3f, 0.6f, 0.2f, 0.5f, 0.45f, 0.8f, 0.25f, 0.3f, 0.22f },
                         0.55f, { 0.4f, 0.6f }, { true, true, true, true }, true, 0.75f, -3.0f, -7.5f, true, false, 0 };
            case 1:
                return { { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f },
                         0.5f, { 0.5f, 0.5f }, { false, true, true, false }, false, 0.3f, -12.0f, -20.0f, false, true, 1 };
            default:
                return { { 0.0f, 0.1f, 0.0f, 0.2f, 0.0f, 0.0f, 0.9f, 0.7f, 1.0f, 0.4f, 0.3f, 0.6f, 1.0f, 0.0f, 0.1f, 0.35f },
                         0.8f, { 0.2f, 0.8f }, { true, true, false, true }, true, 1.0f, 1.5f, -1.0f, true, false, 2 };
        }
    }

    bool writePreviews (const std::vector<std::pair<juce::String, juce::Image>>& drawn, const juce::File& folder)
    {
        // The preview keeps a reference to this map, so the map must outlive it. If two images
        // share a file name, the map keeps the first.
        std::map<juce::String, juce::Image> byName (drawn.begin(), drawn.end());
        const EditorPreview preview (byName);
        // This order matches momentFor and the skin index each moment carries, so skins[i] is
        // shown with moment i.
        const std::pair<const SkinPalette*, const char*> skins[] = {
            { &blackSkin(), "panel_black.png" }, { &redSkin(), "panel_red.png" }, { &greenSkin(), "panel_green.png" }
        };

        for (int i = 0; i < 3; ++i)
        {
            const auto& [palette, panelName] = skins[i];
            const auto file = folder.getChildFile ("preview-" + juce::String (palette->name) + ".png");

            // at throws if the set drew no image under the panel's name. The first failed write
            // stops the rest, the contact sheet included.
            if (! ArtDrawing::writePng (preview.compose (*palette, byName.at (panelName), momentFor (i)), file))
                return false;
        }

        return ArtDrawing::writePng (makeContactSheet (drawn), folder.getChildFile ("contact-sheet.png"));
    }
}

/** Draws the editor's embedded images into a folder and, when a second folder is given,
    a contact sheet and a preview of each skin into that one:
        SelvaneArtwork <image folder> [<preview folder>] */
int main (int argc, char** argv)
{
    if (argc != 2 && argc != 3)
        return fail ("usage: SelvaneArtwork <image folder> [<preview folder>]");

    if (! ArtFonts::load())
        return fail ("DejaVu Serif not found (Debian package fonts-dejavu-core)");

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto imageFolder = cwd.getChildFile (argv[1]);

    if (! imageFolder.createDirectory())
        return fail ("cannot create " + imageFolder.getFullPathName());

    std::vector<std::pair<juce::String, juce::Image>> drawn;

    // drawn keeps every image in the set's order, so the contact sheet and previews after the loop
    // can use them.
    for (const auto& item : makeArtworkSet())
    {
        const auto file = imageFolder.getChildFile (item.fileName);
        drawn.emplace_back (item.fileName, item.draw());

        if (! ArtDrawing::writePng (drawn.back().second, file))
            return fail ("cannot write " + file.getFullPathName());

        std::cout << file.getFileName() << "  " << file.getSize() << " bytes" << std::endl;
    }

    if (argc == 3)
    {
        const auto previewFolder = cwd.getChildFile (argv[2]);

        if (! previewFolder.createDirectory() || ! writePreviews (drawn, previewFolder))
            return fail ("cannot write the previews into " + previewFolder.getFullPathName());
    }

    return 0;
}
