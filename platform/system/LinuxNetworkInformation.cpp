/*
 * Turns the kernel's interface and route files into a Snapshot, and a Snapshot into either a
 * ConnectionProfile or a signature text that shows changes. A profile request reads the files
 * afresh and touches neither the stored signature nor the event. The watch lives in Shared: a
 * timer run polls, raises the event if the signature differs, then schedules the next run. The
 * mutex guards the stored signature, the timer id and the stop flag, and is not held while files
 * are read or handlers run.
 */
#include "platform/system/LinuxNetworkInformation.h"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>
#include <vector>

namespace tarvolin::platform::system {

namespace {

namespace fs = std::filesystem;

struct InterfaceState {
  std::string name;
  std::uint32_t ianaType = 1;
  bool up = false;
  bool loopback = false;
};

struct DefaultRoute {
  std::string interfaceName;
  std::uint64_t metric = 0;
};

struct Snapshot {
  std::vector<InterfaceState> interfaces;
  std::vector<DefaultRoute> routes;

  // An up Ethernet interface with a default route of metric 100 gives "eth0:6:1;|eth0:100;". Two
  // snapshots are compared by this text alone, so a property left out of it can change without
  // raising the event.
  std::string Signature() const {
    std::ostringstream text;
    for (const auto& i : interfaces) text << i.name << ':' << i.ianaType << ':' << i.up << ';';
    text << '|';
    for (const auto& r : routes) text << r.interfaceName << ':' << r.metric << ';';
    return text.str();
  }
};

// A missing or unreadable file gives empty text, which callers take as an unknown type or a link
// that is not up.
std::string ReadFirstLine(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  if (in) std::getline(in, line);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

std::string DeviceTypeOf(const fs::path& folder) {
  std::ifstream in(folder / "uevent");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("DEVTYPE=", 0) == 0) return line.substr(8);
  return {};
}

std::vector<InterfaceState> ReadInterfaces(const fs::path& sysRoot) {
  std::vector<InterfaceState> interfaces;
  std::error_code error;
  fs::directory_iterator it(sysRoot / "class" / "net", error);
  if (error) return interfaces;
  for (const auto& entry : it) {
    const fs::path folder = entry.path();
    InterfaceState state;
    state.name = folder.filename().string();
    unsigned arpType = 0;
    try {
      arpType = static_cast<unsigned>(std::stoul(ReadFirstLine(folder / "type")));
    } catch (...) {
      // Type 0 matches no case in IanaTypeOf, so such an interface gets 1 unless its wireless
      // entry or device type decides first.
      arpType = 0;
    }
    std::error_code ignored;
    const bool wireless = fs::exists(folder / "wireless", ignored) || fs::exists(folder / "phy80211", ignored);
    state.ianaType = LinuxNetworkInformation::IanaTypeOf(arpType, wireless, DeviceTypeOf(folder));
    state.loopback = arpType == 772;
    const std::string operstate = ReadFirstLine(folder / "operstate");
    // Tunnels and point-to-point links often report "unknown" while working; their carrier tells.
    state.up = operstate == "up" || (operstate == "unknown" && ReadFirstLine(folder / "carrier") == "1");
    interfaces.push_back(std::move(state));
  }
  // Directory order is unspecified; sorting keeps the signature steady and makes the local-access
  // choice in ProfileOf repeatable.
  std::sort(interfaces.begin(), interfaces.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return interfaces;
}

// Gathers default routes of both IP versions into one list, best (lowest) metric first. A missing
// file adds nothing, and a row with too few fields or an unreadable number is skipped without
// losing the others.
std::vector<DefaultRoute> ReadDefaultRoutes(const fs::path& procRoot) {
  std::vector<DefaultRoute> routes;
  {
    // Iface Destination Gateway Flags RefCnt Use Metric Mask ...
    std::ifstream in(procRoot / "net" / "route");
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string name, destination, gateway, flags, refCount, use, metric, mask;
      if (!(fields >> name >> destination >> gateway >> flags >> refCount >> use >> metric >> mask)) continue;
      try {
        // A default route has an all-zero destination and mask; bit 0x1 of the hexadecimal flags
        // marks the route as up. The metric in this file is decimal.
        if (destination == "00000000" && mask == "00000000" && (std::stoul(flags, nullptr, 16) & 0x1u) != 0)
          routes.push_back({name, std::stoull(metric)});
      } catch (...) {
      }
    }
  }
  {
    // destination prefix source prefix next-hop metric refcount use flags interface
    std::ifstream in(procRoot / "net" / "ipv6_route");
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string destination, prefix, source, sourcePrefix, nextHop, metric, refCount, use, flags, name;
      if (!(fields >> destination >> prefix >> source >> sourcePrefix >> nextHop >> metric >> refCount >> use >> flags >> name))
        continue;
      try {
        const bool reject = (std::stoul(flags, nullptr, 16) & 0x0200u) != 0;  // an "unreachable" default
        // Here the metric is hexadecimal: "00000400" is 1024. Parsing it as decimal would misplace
        // the route in the sort below.
        if (destination == std::string(32, '0') && prefix == "00" && !reject && name != "lo")
          routes.push_back({name, std::stoull(metric, nullptr, 16)});
      } catch (...) {
      }
    }
  }
  // Being stable, the sort leaves IPv4 routes ahead of IPv6 routes of equal metric, as they were
  // added first.
  std::stable_sort(routes.begin(), routes.end(), [](const auto& a, const auto& b) { return a.metric < b.metric; });
  return routes;
}

// Takes the best route whose interface is up and not loopback. With eth0 at metric 100 but down
// and wlan0 at 600 and up, wlan0 is chosen. If no route qualifies, the first such interface by
// name gives local access.
std::shared_ptr<const ConnectionProfile> ProfileOf(const Snapshot& snapshot) {
  auto usable = [&](const std::string& name) -> const InterfaceState* {
    for (const auto& i : snapshot.interfaces)
      if (i.name == name && i.up && !i.loopback) return &i;
    return nullptr;
  };
  for (const auto& route : snapshot.routes)
    if (const auto* i = usable(route.interfaceName))
      return std::make_shared<ConnectionProfile>(NetworkConnectivityLevel::InternetAccess, NetworkAdapter(i->name, i->ianaType));
  for (const auto& i : snapshot.interfaces)
    if (i.up && !i.loopback)
      return std::make_shared<ConnectionProfile>(NetworkConnectivityLevel::LocalAccess, NetworkAdapter(i.name, i.ianaType));
  return nullptr;
}

}  // namespace

// Held by shared_ptr apart from the public object, so a timer callback already running can finish
// after that object is destroyed.
struct LinuxNetworkInformation::Shared {
  fs::path sysRoot;
  fs::path procRoot;
  std::shared_ptr<async::Clock> clock;
  async::Clock::Duration interval;
  Event<> changed;
  std::mutex mutex;
  std::string lastSignature;
  async::Clock::TimerId timer = 0;
  bool stopped = false;

  Snapshot Read() const { return {ReadInterfaces(sysRoot), ReadDefaultRoutes(procRoot)}; }

  void Poll() {
    const std::string signature = Read().Signature();
    {
      std::lock_guard lock(mutex);
      if (signature == lastSignature) return;
      // Stored before the event is raised, so a handler that calls Poll() again gets no second
      // event for the same change. The lock has ended by then, so that call can't deadlock.
      lastSignature = signature;
    }
    changed.Invoke();
  }

  // Arms a single timer; the callback arms the next after its poll, so timed polls don't overlap
  // however long one takes. Checking stopped and storing the id under one lock means the
  // destructor either finds the new timer to cancel or prevents it.
  static void ScheduleNext(const std::shared_ptr<Shared>& self) {
    std::weak_ptr<Shared> weak = self;
    std::lock_guard lock(self->mutex);
    if (self->stopped) return;
    // The weak pointer keeps a waiting timer from holding Shared alive.
    self->timer = self->clock->ScheduleAfter(self->interval, [weak] {
      auto shared = weak.lock();
      if (!shared) return;
      try {
        shared->Poll();
      } catch (...) {
        // A handler's failure must not end the watch.
      }
      ScheduleNext(shared);
    });
  }
};

LinuxNetworkInformation::LinuxNetworkInformation(std::filesystem::path sysRoot, std::filesystem::path procRoot,
                                                 std::shared_ptr<async::Clock> clock, async::Clock::Duration pollInterval)
    : shared_(std::make_shared<Shared>()) {
  shared_->sysRoot = std::move(sysRoot);
  shared_->procRoot = std::move(procRoot);
  shared_->clock = clock ? std::move(clock) : async::Clock::Default();
  // A zero interval would poll in a tight loop (or inline, on a clock that fires due timers at once).
  shared_->interval = pollInterval > async::Clock::Duration::zero() ? pollInterval : DefaultPollInterval;
  // Recorded before the first timer, so the state found at construction is the baseline and raises
  // no event.
  shared_->lastSignature = shared_->Read().Signature();
  Shared::ScheduleNext(shared_);
}

LinuxNetworkInformation::~LinuxNetworkInformation() {
  std::lock_guard lock(shared_->mutex);
  // A callback past its weak.lock() still completes its poll, then ScheduleNext sees this flag and
  // arms nothing.
  shared_->stopped = true;
  shared_->clock->CancelTimer(shared_->timer);
}

std::shared_ptr<const ConnectionProfile> LinuxNetworkInformation::GetInternetConnectionProfile() {
  return ProfileOf(shared_->Read());
}

Event<>& LinuxNetworkInformation::NetworkStatusChanged() { return shared_->changed; }

void LinuxNetworkInformation::Poll() { shared_->Poll(); }

std::uint32_t LinuxNetworkInformation::IanaTypeOf(unsigned arpType, bool wireless, const std::string& deviceType) {
  // Tested before the ARP type because Wi-Fi interfaces commonly report type 1 as well and would
  // come out as Ethernet.
  if (wireless || deviceType == "wlan") return 71;
  if (deviceType == "wwan") return 243;
  switch (arpType) {
    case 1:  // Ethernet, and what rides on it
      if (deviceType == "bridge") return 209;
      if (deviceType == "vlan") return 135;
      return 6;
    case 19: return 37;    // ATM
    case 32: return 199;   // InfiniBand
    case 512: return 23;   // PPP
    case 772: return 24;   // loopback
    case 768:              // IP in IP
    case 769:              // IPv6 in IPv6
    case 776:              // SIT
    case 778:              // GRE
    case 823:              // GRE over IPv6
    case 65534: return 131;  // no hardware header: tun, WireGuard
    default: return 1;
  }
}

}  // namespace tarvolin::platform::system
