#pragma once
// The full name of the account the program runs as, from the first field
// of its password entry ("Erika Muster,Room 1,..."); empty when the entry
// has none. Used to prefill the user's name, never as an identity.
#include <string>
#include <string_view>

std::string AccountFullName();
// The full name in a password entry's comment field `gecos`.
std::string FullNameOfGecos(std::string_view gecos);
