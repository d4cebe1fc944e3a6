#pragma once

#include <juce_core/juce_core.h>

#include "ProductInfo.h"

/** The maker's pages that the editor links to, all on the maker's web host over HTTPS. */
namespace MakerLinks
{
/** The maker's redirect to the donation page; the query tells the site where the visit came from. */
inline juce::String donationPage()
{
    return "https://" + juce::String (selvane::websiteHost) + "/go/kofi?from=plugin";
}

inline juce::String productPage()
{
    return "https://" + juce::String (selvane::websiteHost) + "/selvane/";
}
} // namespace MakerLinks
