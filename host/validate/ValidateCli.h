// The `validate` subcommand's options, declared on a CLI11 application.
#pragma once

#include "ValidateOptions.h"

#include <CLI/CLI.hpp>

namespace zandrel::validate {

// Adds `validate` and its options to `parent`; parsing fills `options`. The
// subcommand's description and footer are the caller's.
CLI::App* declareValidate(CLI::App& parent, ValidateOptions& options);

}  // namespace zandrel::validate
