#include "display_session.hpp"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>

namespace text_export_spike::webkit {
namespace {

// The script says on descriptor 3 that the display is up, with its number and the driver's port.
// The display's number comes through a fifo in the profile: the X server writes it there when it
// takes connections, and closes it without writing when it cannot start, which ends the script.
// `exec` leaves the driver the script's process, so that the helpers' parent-death signal, and
// the reader's own kill of the group, reach them.
constexpr std::string_view SCRIPT = R"SH(set -eu
profile=$1 driver=$2 x_server=$3 settings_daemon=$4 port=$5 screen=$6
mkfifo "$profile/display"
setpriv --pdeathsig KILL -- "$x_server" -displayfd 3 -nolisten tcp -nolisten unix \
  -screen 0 "$screen" 3>"$profile/display" &
read -r display <"$profile/display"
DISPLAY=":$display"
export DISPLAY
printf '%s %s\n' "$display" "$port" >&3
exec 3>&-
setpriv --pdeathsig KILL -- "$settings_daemon" -c "$profile/xsettingsd.conf" &
exec "$driver" --host=127.0.0.1 --port="$port"
)SH";

}  // namespace

std::string_view display_settings() {
  return "Xft/Antialias 1\n"
         "Xft/Hinting 1\n"
         "Xft/HintStyle \"hintslight\"\n"
         "Xft/RGBA \"none\"\n";
}

std::vector<std::string> session_arguments(const SessionPrograms& programs,
                                           const std::filesystem::path& profile, std::uint16_t port,
                                           int device_scale) {
  // A window's pixels are drawn only where the screen has them: the screen holds the largest
  // window a page is shown in (8192 x 4096 device pixels) with the browser's bar above it.
  const std::string screen = "8192x" + std::to_string(4096 + 96 * device_scale) + "x24";
  return {"/bin/sh",
          "-c",
          std::string(SCRIPT),
          "webkit-session",
          profile.string(),
          programs.driver.string(),
          programs.x_server.string(),
          programs.settings_daemon.string(),
          std::to_string(port),
          screen};
}

std::vector<std::string> session_environment(const std::filesystem::path& profile,
                                             int device_scale) {
  return {
      "GDK_BACKEND=x11",
      "GDK_SCALE=" + std::to_string(device_scale),
      "GDK_DPI_SCALE=1",
      "NO_AT_BRIDGE=1",
      "DBUS_SESSION_BUS_ADDRESS=disabled:",
      "TMPDIR=" + (profile / "tmp").string(),
  };
}

std::optional<SessionReady> session_ready(std::string_view output) {
  const std::size_t end = output.find('\n');
  if (end == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view line = output.substr(0, end);
  const std::size_t space = line.find(' ');
  if (space == std::string_view::npos) {
    return std::nullopt;
  }
  const auto number = [](std::string_view digits, unsigned& into) {
    const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), into);
    return !digits.empty() && error == std::errc() && stop == digits.data() + digits.size();
  };
  unsigned display = 0;
  unsigned port = 0;
  if (!number(line.substr(0, space), display) || !number(line.substr(space + 1), port) ||
      port == 0 || port > 65535) {
    return std::nullopt;
  }
  return SessionReady{display, static_cast<std::uint16_t>(port)};
}

std::optional<std::uint16_t> free_loopback_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return std::nullopt;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  std::optional<std::uint16_t> port;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

}  // namespace text_export_spike::webkit
