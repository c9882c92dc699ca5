#include "collect/store.h"

namespace collect {

std::unique_ptr<Store> OpenStore(const std::string& address, std::string& error) {
  if (address.rfind("sqlite:", 0) == 0) {
    const std::string file = address.substr(7);
    if (file.empty()) {
      error = "sqlite: needs a file, as in sqlite:events.db";
      return nullptr;
    }
    return OpenSqliteStore(file, error);
  }
  if (address.rfind("postgresql://", 0) == 0 || address.rfind("postgres://", 0) == 0)
    return OpenPostgresStore(address, error);
  error = "the store address must be sqlite:FILE or postgresql://..., got '" + address + "'";
  return nullptr;
}

}  // namespace collect
