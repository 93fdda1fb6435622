// The registry resolvers: where a package of a language can be fetched.
//
// `resolveNamedPackage` takes a package name and its language and answers a
// location for `packageRoot` (a local path, or a URL of a source archive or
// repository) and whether any registry applies. A name that exists as a
// local file or directory is itself the location; otherwise the registry of
// the language decides: CRAN (r), the Go module proxy (go), crates.io
// (rust), Maven Central (java, kotlin), PyPI (python), NuGet (csharp,
// dotnet), npm (javascript, typescript, node), Nimble (nim), the Swift
// package index (swift), Julia's General registry (julia) and vcpkg ports
// mirrored from the code host (c, cpp). Every location a registry answers
// must be an http(s) URL the client would fetch ("registry location %q is not
// an http or https URL"), and a checksum a registry publishes for the
// archive (PyPI, npm, crates.io) travels with it.
#pragma once

#include <string>
#include <string_view>

#include "backend/modules/package_endpoints.h"
#include "backend/modules/package_source.h"
#include "support/result.h"

namespace qm {

struct PackageLocation {
  std::string Location;
  bool Found = false;  // false: no registry applies; the name stands for itself
  PackageChecksum Checksum;
};

Result<PackageLocation> resolveNamedPackage(std::string_view name, std::string_view language,
                                            const PackageEndpoints& endpoints);
Result<PackageLocation> resolveNimblePackage(std::string_view name, const PackageEndpoints& endpoints);
Result<PackageLocation> resolveSwiftPackage(std::string_view name, const PackageEndpoints& endpoints);
Result<PackageLocation> resolveJuliaPackage(std::string_view name, const PackageEndpoints& endpoints);
// Mirrors the vcpkg port directory into <download dir>/vcpkg-<name> (at most
// 16 directory levels); on failure nothing of it remains.
Result<std::string> resolveVcpkgPort(std::string_view name, const PackageEndpoints& endpoints);

inline constexpr int kMaxVcpkgDepth = 16;

}  // namespace qm
