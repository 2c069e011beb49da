// The bodies of the six identity commands. Each is one read-modify-write of identity.json that
// the caller runs while it holds IdentityState; each answers the record as it stands afterwards
// and writes the file only when the record changed.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/app_error.h"
#include "identity/record.h"

namespace tansel::identity {

// BadRequest "invalid id {id}" for an invalid id, before the file is read.
Result<Identity> add_mine(const std::filesystem::path& path, std::string_view id);
// BadRequest "this installation's own id is always mine" for the record's own id.
Result<Identity> remove_mine(const std::filesystem::path& path, std::string_view id);
// The installation's own id is never refused, without an error.
Result<Identity> refuse_id(const std::filesystem::path& path, std::string_view id);
Result<Identity> unrefuse_id(const std::filesystem::path& path, std::string_view id);
// The name is cleaned first; an empty result removes the id's name.
Result<Identity> set_identity_name(const std::filesystem::path& path, std::string_view id,
                                   std::string_view name);

}  // namespace tansel::identity
