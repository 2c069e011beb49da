/*
 * Edits the identity record on disk, one small change per call. The public functions hand `update`
 * a callback that edits the loaded record and answers whether it changed, or an error; `update`
 * then saves or skips the save and returns the record. Nothing here locks the file, so two calls
 * that overlap could lose one of the changes.
 */
#include "identity/commands.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tansel::identity {
namespace {

Result<void> check_installation_id(std::string_view id) {
  if (is_installation_id(id)) return {};
  return fail(AppError::bad_request("invalid id " + std::string(id)));
}

// Loads, lets `change` edit the record and saves it when `change` says it changed something.
template <class Change>
Result<Identity> update(const std::filesystem::path& path, Change change) {
  auto record = load_identity(path);
  if (!record) return record;
  auto changed = change(*record);
  if (!changed) return fail(changed.error());
  // An error from the callback has returned above, so a half-made edit is never saved.
  if (*changed) {
    if (auto saved = save_identity(path, *record); !saved) return fail(saved.error());
  }
  return record;
}

bool append_once(std::vector<std::string>& list, std::string_view id) {
  if (std::find(list.begin(), list.end(), id) != list.end()) return false;
  list.emplace_back(id);
  return true;
}

bool erase_all(std::vector<std::string>& list, std::string_view id) {
  return std::erase(list, id) > 0;
}

}  // namespace

Result<Identity> add_mine(const std::filesystem::path& path, std::string_view id) {
  if (auto valid = check_installation_id(id); !valid) return fail(valid.error());
  return update(path,
                [&](Identity& record) -> Result<bool> { return append_once(record.mine, id); });
}

// The id is not checked for validity: one that is not in the list erases nothing and the record
// comes back as it was.
Result<Identity> remove_mine(const std::filesystem::path& path, std::string_view id) {
  return update(path, [&](Identity& record) -> Result<bool> {
    if (id == record.id) {
      return fail(AppError::bad_request("this installation's own id is always mine"));
    }
    return erase_all(record.mine, id);
  });
}

Result<Identity> refuse_id(const std::filesystem::path& path, std::string_view id) {
  if (auto valid = check_installation_id(id); !valid) return fail(valid.error());
  return update(path, [&](Identity& record) -> Result<bool> {
    // For the record's own id the `&&` stops before the append and answers false, so nothing is
    // saved.
    return id != record.id && append_once(record.refused, id);
  });
}

Result<Identity> unrefuse_id(const std::filesystem::path& path, std::string_view id) {
  return update(path,
                [&](Identity& record) -> Result<bool> { return erase_all(record.refused, id); });
}

Result<Identity> set_identity_name(const std::filesystem::path& path, std::string_view id,
                                   std::string_view name) {
  if (auto valid = check_installation_id(id); !valid) return fail(valid.error());
  return update(path, [&](Identity& record) -> Result<bool> {
    std::string cleaned = clean_name(name);
    const std::string key(id);
    // Removing a name that was not there counts as no change.
    if (cleaned.empty()) return record.names.erase(key) > 0;
    // `cleaned` is copied here, not moved, because an entry that already exists is compared with
    // it below and may then take it over.
    auto [entry, added] = record.names.try_emplace(key, cleaned);
    if (added) return true;
    if (entry->second == cleaned) return false;
    entry->second = std::move(cleaned);
    return true;
  });
}

}  // namespace tansel::identity
