/*
 * Picks the database by the address prefix: "sqlite:", 7 characters, is cut off to leave the file
 * name, while a PostgreSQL address is passed on whole for libpq to parse.
 */
#include "collect/store.h"

namespace collect {

engine::Result<std::unique_ptr<Store>> OpenStore(const std::string& address) {
  if (address.rfind("sqlite:", 0) == 0) {
    const std::string file = address.substr(7);
    if (file.empty()) return engine::Fail("sqlite: needs a file, as in sqlite:events.db");
    return OpenSqliteStore(file);
  }
  if (address.rfind("postgresql://", 0) == 0 || address.rfind("postgres://", 0) == 0)
    return OpenPostgresStore(address);
  return engine::Fail("the store address must be sqlite:FILE or postgresql://..., got '" + address +
                      "'");
}

}  // namespace collect
