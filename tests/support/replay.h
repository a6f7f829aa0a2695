// Installing replay hosts in tests.
#pragma once

#include <memory>
#include <string>

#include "platform/replay/replay_host.h"

namespace pexlo::testing_support {

// Loads tests/fixtures/machines/{name}.json.
inline std::unique_ptr<platform::ReplayHost> machine(const std::string& name) {
    return platform::ReplayHost::from_file(std::string(PEXLO_FIXTURES_DIR) + "/machines/" + name + ".json");
}

// Installs a replay host for the guard's lifetime and gives access to it.
class ReplayGuard {
  public:
    explicit ReplayGuard(std::unique_ptr<platform::ReplayHost> replay)
        : host_(replay.get()), scope_(std::move(replay)) {}
    explicit ReplayGuard(nlohmann::ordered_json profile)
        : ReplayGuard(std::make_unique<platform::ReplayHost>(std::move(profile))) {}
    platform::ReplayHost& operator*() const { return *host_; }
    platform::ReplayHost* operator->() const { return host_; }

  private:
    platform::ReplayHost* host_;
    platform::ScopedHost scope_;
};

}  // namespace pexlo::testing_support
