/*
 * Fills the identity record from the header's constants, once the version text has parsed.
 */
#include "product/identity.hpp"

namespace sanvir {

Result<AppIdentity> make_identity(std::string_view version) {
  auto numbers = parse_semantic_version(version);
  if (!numbers) return std::unexpected(numbers.error());
  // Keeps the version both as the text given and as its parsed numbers.
  return AppIdentity{std::string(kProductName), std::string(version), *numbers,
                     std::string(kIdentifier),  std::string(kPublisher),
                     std::string(kDescription), std::string(kPackageName)};
}

}  // namespace sanvir
