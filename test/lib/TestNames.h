//===- TestNames.h - names of operations and values in test remarks -*- C++ -*-===//
//
// The test passes name what they report the same way: an operation by its
// `test.name` string attribute, else by its operation name; a value by the
// name of its defining operation, or `arg<k>` for a block argument. Labels
// are the strict form: the `test.name` string or `?`.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TEST_LIB_TESTNAMES_H
#define TOLVERNDSL_TEST_LIB_TESTNAMES_H

#include "mlir/IR/Operation.h"
#include "mlir/IR/Value.h"

#include <string>

namespace mlir {
namespace velkir {
namespace test {

/// `test.name` of `op`, else its operation name.
std::string getTestName(Operation *op);

/// The name of the defining operation of `value`, or `arg<k>`.
std::string getTestName(Value value);

/// `test.name` of `op`, else `?`.
std::string getTestLabel(Operation *op);

/// `test.name` of the defining operation of `value`, `arg<k>` for argument
/// k of a block, else `?`.
std::string getTestLabel(Value value);

/// A boolean as "true" or "false".
inline const char *toText(bool value) { return value ? "true" : "false"; }

} // namespace test
} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TEST_LIB_TESTNAMES_H
