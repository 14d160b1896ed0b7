/*
 * Supplies the two pieces of text handling needed around the browser's start: the preferences
 * written into its profile beforehand, and the parser that finds its remote-control port in what
 * it prints afterwards. Neither function keeps any state, so the parser can be run again on a
 * longer text whenever more output has arrived.
 */
#include "browser_setup.hpp"

#include <charconv>
#include <string>

namespace text_export_spike::firefox {

// The view refers to a string literal and stays valid for the whole run. Everything between the
// raw string's delimiters ends up in the profile, so a remark for maintainers does not belong in
// there. Each preference needs its own complete user_pref call, ended by a semicolon.
std::string_view profile_preferences() {
  return R"(user_pref("app.update.auto", false);
user_pref("app.update.checkInstallTime", false);
user_pref("app.update.disabledForTesting", true);
user_pref("app.normandy.enabled", false);
user_pref("app.normandy.api_url", "");
user_pref("app.shield.optoutstudies.enabled", false);
user_pref("browser.aboutHomeSnippets.updateUrl", "");
user_pref("browser.discovery.enabled", false);
user_pref("browser.dom.window.dump.enabled", false);
user_pref("browser.newtabpage.enabled", false);
user_pref("browser.newtabpage.activity-stream.feeds.telemetry", false);
user_pref("browser.newtabpage.activity-stream.telemetry", false);
user_pref("browser.ping-centre.telemetry", false);
user_pref("browser.places.speculativeConnect.enabled", false);
user_pref("browser.region.network.url", "");
user_pref("browser.region.update.enabled", false);
user_pref("browser.safebrowsing.blockedURIs.enabled", false);
user_pref("browser.safebrowsing.downloads.enabled", false);
user_pref("browser.safebrowsing.downloads.remote.enabled", false);
user_pref("browser.safebrowsing.malware.enabled", false);
user_pref("browser.safebrowsing.phishing.enabled", false);
user_pref("browser.safebrowsing.provider.google.updateURL", "");
user_pref("browser.safebrowsing.provider.google4.updateURL", "");
user_pref("browser.safebrowsing.provider.mozilla.updateURL", "");
user_pref("browser.search.geoip.url", "");
user_pref("browser.search.update", false);
user_pref("browser.sessionstore.resume_from_crash", false);
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage", "about:blank");
user_pref("browser.startup.page", 0);
user_pref("browser.urlbar.speculativeConnect.enabled", false);
user_pref("datareporting.healthreport.uploadEnabled", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("devtools.console.stdout.chrome", false);
user_pref("devtools.console.stdout.content", false);
user_pref("extensions.blocklist.enabled", false);
user_pref("extensions.getAddons.cache.enabled", false);
user_pref("extensions.systemAddon.update.enabled", false);
user_pref("extensions.update.enabled", false);
user_pref("geo.enabled", false);
user_pref("geo.provider.network.url", "");
user_pref("media.gmp-gmpopenh264.enabled", false);
user_pref("media.gmp-manager.updateEnabled", false);
user_pref("media.gmp-manager.url", "");
user_pref("media.gmp-provider.enabled", false);
user_pref("media.gmp-widevinecdm.enabled", false);
user_pref("media.gmp-widevinecdm.visible", false);
user_pref("network.captive-portal-service.enabled", false);
user_pref("network.connectivity-service.enabled", false);
user_pref("network.dns.disablePrefetch", true);
user_pref("network.http.speculative-parallel-limit", 0);
user_pref("network.prefetch-next", false);
user_pref("network.trr.mode", 5);
user_pref("remote.log.level", "Fatal");
user_pref("security.OCSP.enabled", 0);
user_pref("security.remote_settings.crlite_filters.enabled", false);
user_pref("security.remote_settings.intermediates.enabled", false);
user_pref("services.settings.server", "");
user_pref("toolkit.telemetry.archive.enabled", false);
user_pref("toolkit.telemetry.enabled", false);
user_pref("toolkit.telemetry.server", "");
user_pref("toolkit.telemetry.unified", false);
)";
}

std::optional<std::uint16_t> listening_port(std::string_view standard_error) {
  constexpr std::string_view MARK = "WebDriver BiDi listening on ws://127.0.0.1:";
  // The mark ends just before the port's first digit, and only its first occurrence is looked at.
  const std::size_t found = standard_error.find(MARK);
  if (found == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view rest = standard_error.substr(found + MARK.size());
  const std::size_t end = rest.find('\n');
  // Output can arrive in pieces: "92" may be the start of "9222", so a number is not believed
  // until the newline after it is there.
  if (end == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view digits = rest.substr(0, end);
  unsigned port = 0;
  // from_chars takes no sign or leading space for an unsigned number and reports an empty or
  // overflowing one as an error.
  const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  // The digits must fill the line to its end: "9222" gives 9222, while "9222/x" stops early and
  // gives nothing. Port 0 and anything from 65536 up are refused too, which keeps the narrowing
  // cast below from changing the value.
  if (error != std::errc() || stop != digits.data() + digits.size() || port == 0 || port > 65535) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(port);
}

}  // namespace text_export_spike::firefox
