// The `validate` subcommand's options, declared on a CLI11 application.
#pragma once

#include "ValidateOptions.h"

#include <CLI/CLI.hpp>

namespace zandrel::validate {

// Adds `validate` to `parent`; parsing fills `options`.
CLI::App* declareValidate(CLI::App& parent, ValidateOptions& options);

}  // namespace zandrel::validate
