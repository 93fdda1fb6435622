// Where the package registries are reached, and how values are escaped into
// their URLs.
//
// Thirteen bases (scheme, host, optional port, no trailing "/"), the public
// services by default. `QUILLMORPH_ENDPOINTS` may name a JSON object file
// mapping setting names to other bases; it is read on every load, and an
// unreadable file, an unknown setting or a value that is not such a base
// fails with "endpoint settings: %w".
#pragma once

#include <string>
#include <string_view>

#include "support/result.h"

namespace qm {

struct PackageEndpoints {
  std::string rMetadataBase = "https://crandb.r-pkg.org";
  std::string rArchiveBase = "https://cran.r-project.org";
  std::string goProxyBase = "https://proxy.golang.org";
  std::string crateRegistryBase = "https://crates.io";
  std::string mavenSearchBase = "https://search.maven.org";
  std::string mavenRepositoryBase = "https://repo1.maven.org";
  std::string pythonIndexBase = "https://pypi.org";
  std::string nugetBase = "https://api.nuget.org";
  std::string npmRegistryBase = "https://registry.npmjs.org";
  std::string codeHostAPIBase = "https://api.github.com";
  std::string codeHostRawBase = "https://raw.githubusercontent.com";
  std::string codeHostWebBase = "https://github.com";
  std::string swiftIndexBase = "https://swiftpackageindex.com";
};

// The settings over the defaults, from the JSON object `text`.
Result<PackageEndpoints> ParsePackageEndpoints(std::string_view text);
// The defaults, or the file `QUILLMORPH_ENDPOINTS` names when it is set and
// not blank.
Result<PackageEndpoints> LoadPackageEndpoints();

// A value as one URL path segment: letters, digits and "-_.~$&+:=@" stay,
// every other byte is "%" and two upper-case hexadecimal digits.
std::string urlPathEscape(std::string_view value);
// A value as a URL query component: letters, digits and "-_.~" stay, a
// blank is "+", every other byte "%XX".
std::string urlQueryEscape(std::string_view value);

}  // namespace qm
