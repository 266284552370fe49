//===- FeatureScanTest.cpp - which operations need which headers ----------===//
//
// One case per trigger of the feature scan, on small unverified fixtures in
// generic form (the scan reads only operation classes, properties and
// types), each checked against the one field it must set and a field it must
// leave alone.
//
//===----------------------------------------------------------------------===//

#include "target/orvanec/ModuleValidation.h"

#include "tools/registration/RegisterDialects.h"

#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/DialectRegistry.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Parser/Parser.h"
#include "gtest/gtest.h"

#include <string>

using namespace mlir;
using namespace mlir::orvanec;

namespace {

// Wraps a fixture's argument list and body text in a one-function module, runs three scans over it
// and compares two flags of the resulting feature set for a table row. Rows name the flags by
// pointer to member, so one loop serves different fields. The first test expects the `set` flag on
// and the `unset` flag off; the second feeds near misses of such triggers and expects both off.
// The constructor loads the dialects before a fixture is parsed, and the rows of one test share
// that context, while a module lives for a single scan.
class FeatureScanTest : public ::testing::Test {
protected:
  FeatureScanTest() {
    DialectRegistry registry;
    mlir::tolvern::registerAllDialects(registry);
    ctx.appendDialectRegistry(registry);
    // Loads the dialects made available by the appended registry, so it has to come after the
    // append.
    ctx.loadAllAvailableDialects();
    // Fixture operations of an unknown dialect stand for any operation.
    ctx.allowUnregisteredDialects();
  }

  /// The features of a module holding one function whose arguments are
  /// `arguments` and whose body is `body`.
  OrvaneCFeatureSet scan(llvm::StringRef arguments, llvm::StringRef body) {
    // The `+` chain builds a Twine that refers to its temporaries, so `.str()` has to end the same
    // expression. The newline after `body` keeps `return` on its own line, and empty `arguments`
    // give `@k()`.
    std::string source = ("func.func @k(" + arguments + ") {\n" + body +
                          "\n  return\n}\n")
                             .str();
    // Several bodies name an operation with no operands or attributes, so the verifier is kept
    // out. The parser still checks syntax and matches operand types against the argument list.
    ParserConfig config(&ctx, /*verifyAfterParse=*/false);
    OwningOpRef<ModuleOp> module =
        parseSourceString<ModuleOp>(source, config);
    OrvaneCFeatureSet features;
    // A fatal gtest assertion needs a function returning void. This one records the failure with
    // the source text and hands back the default set, so the caller's checks still run on it.
    EXPECT_TRUE(module) << source;
    if (!module)
      return features;
    // The first two scans fill the same set through a reference. The 64-bit scan returns its
    // answer instead, and the assignment replaces whatever `needsB64` held before.
    scanModuleFeatures(features, *module);
    scanFunctionFeatures(features, *module);
    features.needsB64 = scanNeedsB64(*module);
    return features;
  }

  // Declared in the fixture so that it outlives the modules `scan` parses into it; gtest builds a
  // fresh one for each test.
  MLIRContext ctx;
};

using Field = bool OrvaneCFeatureSet::*;

// The strings are borrowed pointers, so their storage must outlive the table. `set` is the field a
// row is about, which LookalikesSetNothing expects to stay false; `unset` is a second field
// expected false in both tests.
struct ScanCase {
  const char *name;
  const char *arguments;
  const char *body;
  Field set;
  Field unset;
};

// Names and types must agree with the bodies that use them, or parsing fails. `%c` serves the
// atomic operand form and stays unused in the others.
constexpr const char *kCopyArgs =
    "%gm: memref<8xf32>, %ub: memref<8xf32, 1>, %i: index, %a: i32, "
    "%l: i64, %c: i1";
// Shared by both forms `l0cCopy` builds; the property form leaves `%c` unused.
constexpr const char *kCubeCopyArgs =
    "%gm: memref<8xf32>, %l0c: memref<8xf32, 5>, %i: index, %a: i32, "
    "%c: i1";
// The markers `%s`, `%d`, `%p` and `%t` are replaced by text search, not by printf. Ten operands
// are fixed, matching the ten leading ones in the 13 segment sizes; `%d` is the size of the last,
// optional segment.
constexpr const char *kL0CCopy =
    "  \"orvcube.copy_l0c2gm\"(%gm, %i, %l0c, %i, %a, %a, %a, %a, %a, %a%s) "
    "<{operandSegmentSizes = array<i32: 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, "
    "0, %d>%p}> : (memref<8xf32>, index, memref<8xf32, 5>, index, i32, i32, "
    "i32, i32, i32, i32%t) -> ()";

// Builds the copy with its atomic flag as an operand, as a property, or with neither.
std::string l0cCopy(bool withOperand, bool property) {
  std::string text = kL0CCopy;
  // Replaces the first occurrence of a marker. A key the template lacks would make `find` return
  // npos and `replace` throw.
  auto replace = [&](llvm::StringRef key, llvm::StringRef value) {
    size_t at = text.find(key.str());
    text.replace(at, key.size(), value.str());
  };
  // Operand, segment size and type have to change together, or the text no longer parses. With the
  // operand, the list ends in `%a, %c`, the sizes in `0, 0, 1` and the types in `i32, i1`; without
  // it the sizes sum to ten.
  replace("%s", withOperand ? ", %c" : "");
  replace("%d", withOperand ? "1" : "0");
  // Goes inside the property braces after the size array, hence the leading comma.
  replace("%p", property ? ", atomic_add = true" : "");
  replace("%t", withOperand ? ", i1" : "");
  return text;
}

// The `unset` check catches a scan that switches on too much; fields other than the two in a row
// are not looked at.
TEST_F(FeatureScanTest, EachTriggerSetsItsField) {
  // Named locals, because the table keeps their `c_str()` pointers until the loop is done.
  const std::string cubeAtomicOperand = l0cCopy(true, false);
  const std::string cubeAtomicProperty = l0cCopy(false, true);
  // A row checks one positive field, so the scalar dump, which sets both
  // `nativeDumpRequiresBarAll` and `needsDump`, takes two rows.
  const ScanCase cases[] = {
      {"ub2gm atomic property", kCopyArgs,
       "  \"orvvec.copy_ub2gm\"(%gm, %i, %ub, %i, %a, %a, %a, %l, %a) "
       "<{atomic_add = true}> : (memref<8xf32>, index, memref<8xf32, 1>, "
       "index, i32, i32, i32, i64, i32) -> ()",
       &OrvaneCFeatureSet::needsAtomic, &OrvaneCFeatureSet::needsXcomm},
      {"ub2gm atomic operand", kCopyArgs,
       "  \"orvvec.copy_ub2gm\"(%gm, %i, %ub, %i, %a, %a, %a, %l, %a, %c) : "
       "(memref<8xf32>, index, memref<8xf32, 1>, index, i32, i32, i32, i64, "
       "i32, i1) -> ()",
       &OrvaneCFeatureSet::needsAtomic, &OrvaneCFeatureSet::needsDump},
      {"l0c2gm atomic operand", kCubeCopyArgs, cubeAtomicOperand.c_str(),
       &OrvaneCFeatureSet::needsAtomic, &OrvaneCFeatureSet::needsB64},
      {"l0c2gm atomic property", kCubeCopyArgs, cubeAtomicProperty.c_str(),
       &OrvaneCFeatureSet::needsAtomic, &OrvaneCFeatureSet::hasSimt},
      {"bf16 to e8m0 cast", "%v: !orvvec.vreg<bf16>, %m: !orvvec.mask",
       "  %0 = \"orvvec.cast\"(%v, %m) : (!orvvec.vreg<bf16>, !orvvec.mask) "
       "-> !orvvec.vreg<!velkir.fp8_e8m0>",
       &OrvaneCFeatureSet::needsKernelOperator,
       &OrvaneCFeatureSet::needsRegCompute},
      {"e8m0 packing store",
       "%ub: memref<8xf32, 1>, %i: index, %v: !orvvec.vreg<!velkir.fp8_e8m0>, "
       "%m: !orvvec.mask",
       "  \"orvvec.storealign_pack\"(%ub, %i, %v, %m) : (memref<8xf32, 1>, "
       "index, !orvvec.vreg<!velkir.fp8_e8m0>, !orvvec.mask) -> ()",
       &OrvaneCFeatureSet::needsKernelOperator, &OrvaneCFeatureSet::needsAtomic},
      {"bf16 or", "%v: !orvvec.vreg<bf16>, %m: !orvvec.mask",
       "  %0 = \"orvvec.or\"(%v, %v, %m) : (!orvvec.vreg<bf16>, "
       "!orvvec.vreg<bf16>, !orvvec.mask) -> !orvvec.vreg<bf16>",
       &OrvaneCFeatureSet::needsKernelOperator, &OrvaneCFeatureSet::needsB64},
      {"3-D L1 to L0A copy", "",
       "  \"orvcube.copy_l13d_l0a\"() : () -> ()",
       &OrvaneCFeatureSet::needsKernelOperator,
       &OrvaneCFeatureSet::needsScalarCompute},
      {"scalar atomic", "%p: i64, %a: i32",
       "  %0 = \"orvscalar.atomic_cas\"(%p, %a, %a) : (i64, i32, i32) -> i32",
       &OrvaneCFeatureSet::needsScalarCompute, &OrvaneCFeatureSet::needsAtomic},
      {"communication drain", "", "  \"orvscalar.xcomm_drain\"() : () -> ()",
       &OrvaneCFeatureSet::needsXcomm, &OrvaneCFeatureSet::needsDump},
      {"cube handshake", "", "  \"orvcube.sync_block_arrive\"() : () -> ()",
       &OrvaneCFeatureSet::needsCrossCoreFftsHelper,
       &OrvaneCFeatureSet::needsVfDebug},
      {"scalar dump", "",
       "  \"orvscalar.dump_tensor\"() : () -> ()",
       &OrvaneCFeatureSet::nativeDumpRequiresBarAll,
       &OrvaneCFeatureSet::needsVfDebug},
      {"scalar dump", "", "  \"orvscalar.dump_tensor\"() : () -> ()",
       &OrvaneCFeatureSet::needsDump, &OrvaneCFeatureSet::hasSimt},
      {"vector dump", "", "  \"orvvec.dump_tensor\"() : () -> ()",
       &OrvaneCFeatureSet::needsVfDebug, &OrvaneCFeatureSet::needsAtomic},
      {"64-bit integer register", "%v: !orvvec.vreg<si64>",
       "  %0 = \"orvvec.copy\"(%v, %v) : (!orvvec.vreg<si64>, "
       "!orvvec.vreg<si64>) -> !orvvec.vreg<si64>",
       &OrvaneCFeatureSet::needsB64, &OrvaneCFeatureSet::needsAtomic},
      {"64-bit mask update", "%n: i32",
       "  %0:2 = \"orvvec.update_mask\"(%n) <{elem_bits = 64 : i32}> : (i32) "
       "-> (!orvvec.mask, i32)",
       &OrvaneCFeatureSet::needsB64, &OrvaneCFeatureSet::needsKernelOperator},
      // SIMT code: the region and everything in it, types found through
      // tensors, channels and data structures.
      {"SIMT region", "",
       "  \"orvsimt.vf\"() <{threads = 32 : i64}> ({\n  }) : () -> ()",
       &OrvaneCFeatureSet::needsKernelOperator,
       &OrvaneCFeatureSet::simtUsesFp16},
      {"bf16 through a tensor",
       "%t: !velkir.tensor<<ub, bf16>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, "
       "identity>",
       "  \"orvsimt.vf\"(%t) <{threads = 32 : i64}> ({\n  ^bb0(%x: "
       "!velkir.tensor<<ub, bf16>, <<(16)>, <(1)>>, <<(16)>, <(1)>>, "
       "identity>):\n  }) : (!velkir.tensor<<ub, bf16>, <<(16)>, <(1)>>, "
       "<<(16)>, <(1)>>, identity>) -> ()",
       &OrvaneCFeatureSet::simtUsesBf16, &OrvaneCFeatureSet::simtUsesFp16},
      {"zufloat8 through a pointer", "",
       "  \"orvsimt.vf\"() <{threads = 32 : i64}> ({\n    %0 = \"t.p\"() : "
       "() -> !velkir.ptr<ub, !velkir.zufloat8>\n  }) : () -> ()",
       &OrvaneCFeatureSet::simtUsesFp8, &OrvaneCFeatureSet::simtUsesBf16},
      {"f16 in a nested region", "",
       "  \"orvsimt.vf\"() <{threads = 32 : i64}> ({\n    \"t.r\"() ({\n     "
       " %0 = \"t.h\"() : () -> f16\n    }) : () -> ()\n  }) : () -> ()",
       &OrvaneCFeatureSet::simtUsesFp16, &OrvaneCFeatureSet::simtUsesFp8},
  };
  // Non-fatal checks let the remaining rows run after a failure, and the row name in the message
  // tells which one broke.
  for (const ScanCase &c : cases) {
    OrvaneCFeatureSet features = scan(c.arguments, c.body);
    EXPECT_TRUE(features.*c.set) << c.name;
    EXPECT_FALSE(features.*c.unset) << c.name;
  }
}

// Guards against triggers that are too broad: a row differs from a real trigger in a detail such
// as element type, mask width or a missing atomic flag.
TEST_F(FeatureScanTest, LookalikesSetNothing) {
  // Compare `f16 or` with `bf16 or` above: the operation is the same and just the element type
  // changes, yet `needsKernelOperator` must stay off. Likewise the plain copy is the ub2gm row
  // without `atomic_add` and without `%c`.
  const ScanCase cases[] = {
      // Only a high-precision division needs the register-compute header.
      {"plain division", "%v: !orvvec.vreg<f32>, %m: !orvvec.mask",
       "  %0 = \"orvvec.div\"(%v, %v, %m) : (!orvvec.vreg<f32>, "
       "!orvvec.vreg<f32>, !orvvec.mask) -> !orvvec.vreg<f32>",
       &OrvaneCFeatureSet::needsRegCompute,
       &OrvaneCFeatureSet::needsKernelOperator},
      // An f32 to bf16 cast needs the kernel operator only with a register
      // layout.
      {"f32 to bf16 without layout", "%v: !orvvec.vreg<f32>, %m: !orvvec.mask",
       "  %0 = \"orvvec.cast\"(%v, %m) : (!orvvec.vreg<f32>, !orvvec.mask) "
       "-> !orvvec.vreg<bf16>",
       &OrvaneCFeatureSet::needsKernelOperator,
       &OrvaneCFeatureSet::needsRegCompute},
      {"f16 or", "%v: !orvvec.vreg<f16>, %m: !orvvec.mask",
       "  %0 = \"orvvec.or\"(%v, %v, %m) : (!orvvec.vreg<f16>, "
       "!orvvec.vreg<f16>, !orvvec.mask) -> !orvvec.vreg<f16>",
       &OrvaneCFeatureSet::needsKernelOperator,
       &OrvaneCFeatureSet::needsB64},
      {"32-bit mask", "", "  %0 = \"orvvec.create_mask\"() <{elem_bits = 32 "
                          ": i32}> : () -> !orvvec.mask",
       &OrvaneCFeatureSet::needsB64, &OrvaneCFeatureSet::needsKernelOperator},
      {"copy without atomics", kCopyArgs,
       "  \"orvvec.copy_ub2gm\"(%gm, %i, %ub, %i, %a, %a, %a, %l, %a) : "
       "(memref<8xf32>, index, memref<8xf32, 1>, index, i32, i32, i32, i64, "
       "i32) -> ()",
       &OrvaneCFeatureSet::needsAtomic, &OrvaneCFeatureSet::needsDump},
      // f16 outside SIMT code.
      {"f16 outside SIMT", "%h: f16", "  %0 = \"t.h\"(%h) : (f16) -> f16",
       &OrvaneCFeatureSet::simtUsesFp16, &OrvaneCFeatureSet::hasSimt},
  };
  // Unlike the loop above, `set` is expected false here too: it names the field the lookalike
  // could switch on by mistake.
  for (const ScanCase &c : cases) {
    OrvaneCFeatureSet features = scan(c.arguments, c.body);
    EXPECT_FALSE(features.*c.set) << c.name;
    EXPECT_FALSE(features.*c.unset) << c.name;
  }
}

} // namespace
