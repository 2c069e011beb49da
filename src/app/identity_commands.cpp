// The identity commands: each body runs under IdentityState, from before it reads identity.json
// until it has written it; the answer's JSON is built after the lock is released.
#include "app/commands/identity_commands.h"

#include <mutex>

#include "identity/commands.h"

namespace tansel::app {
namespace {

// Runs body under the state's lock and passes its result on, success or error. Without the lock
// two commands could both read the file and the later write would drop the earlier change: of two
// ids added at the same moment, one would be lost. A body must not call locked again on the same
// state, since std::mutex is not recursive.
template <class Body>
Result<identity::Identity> locked(IdentityState& state, Body body) {
  // std::mutex has no poisoned state: a holder that failed has released it on unwinding.
  const std::lock_guard hold(state.lock);
  // The result is built before hold is destroyed, so all of body's file work lies inside the lock.
  return body();
}

}  // namespace

Result<identity::Identity> IdentityCommands::identity_get(CommandCall&,
                                                          IdentityState& identity_state,
                                                          Dirs& dirs) {
  // Capturing by reference is sound because the lambda runs before locked returns and is not kept.
  // Reading takes the lock too, so it cannot meet a file that another of these commands is still
  // writing.
  return locked(identity_state, [&] { return identity::load_identity(dirs.identity_json); });
}

Result<identity::Identity> IdentityCommands::identity_add_mine(CommandCall&, std::string id,
                                                               IdentityState& identity_state,
                                                               Dirs& dirs) {
  return locked(identity_state, [&] { return identity::add_mine(dirs.identity_json, id); });
}

Result<identity::Identity> IdentityCommands::identity_remove_mine(CommandCall&, std::string id,
                                                                  IdentityState& identity_state,
                                                                  Dirs& dirs) {
  return locked(identity_state, [&] { return identity::remove_mine(dirs.identity_json, id); });
}

// Refusing an id changes the same file as adding or removing one's own, so it has to share their
// lock.
Result<identity::Identity> IdentityCommands::identity_refuse(CommandCall&, std::string id,
                                                             IdentityState& identity_state,
                                                             Dirs& dirs) {
  return locked(identity_state, [&] { return identity::refuse_id(dirs.identity_json, id); });
}

Result<identity::Identity> IdentityCommands::identity_unrefuse(CommandCall&, std::string id,
                                                               IdentityState& identity_state,
                                                               Dirs& dirs) {
  return locked(identity_state, [&] { return identity::unrefuse_id(dirs.identity_json, id); });
}

// id and name are both strings, so the compiler would not notice if they were swapped.
Result<identity::Identity> IdentityCommands::identity_set_name(CommandCall&, std::string id,
                                                               std::string name,
                                                               IdentityState& identity_state,
                                                               Dirs& dirs) {
  return locked(identity_state,
                [&] { return identity::set_identity_name(dirs.identity_json, id, name); });
}

}  // namespace tansel::app
