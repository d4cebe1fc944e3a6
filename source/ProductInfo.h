#pragma once

/** Build-wide product facts, set once by the build so every user of them agrees. */
namespace selvane
{
/** The running version, sent with the update request and shown to the user. */
inline constexpr const char* versionString = SELVANE_VERSION_STRING;

/** The maker's web host: the update request, the download page and every link. */
inline constexpr const char* websiteHost = SELVANE_WEBSITE_HOST;
} // namespace selvane
