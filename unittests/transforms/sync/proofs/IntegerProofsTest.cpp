//===- IntegerProofsTest.cpp - what the remarks of the test passes miss ---===//
//
// The integer proof library's answers that IR and the test passes cannot
// show: the launch bounds table as function passes see it (cached, on
// several threads), the exact fingerprint text, null and depth edge cases of
// the equality engine, scope queries, lock pipes, snapshot loops and the
// condition memo.
//
//===----------------------------------------------------------------------===//

#include "dialect/orvcube/OrvCubeDialect.h"
#include "dialect/orvvec/OrvVecDialect.h"
#include "dialect/velkir/AttrNames.h"
#include "dialect/velkir/VelkirDialect.h"
#include "dialect/velkir/VelkirOps.h"
#include "transforms/sync/proofs/ControlFacts.h"
#include "transforms/sync/proofs/IntegerEquality.h"
#include "transforms/sync/proofs/IntegerRanges.h"
#include "transforms/sync/proofs/LaunchBounds.h"
#include "transforms/sync/proofs/ModularPhases.h"
#include "transforms/sync/proofs/ScopeQueries.h"
#include "transforms/sync/proofs/SyncFingerprint.h"
#include "transforms/sync/proofs/SyncProofContext.h"
#include "unittests/transforms/TransformTestHelpers.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/Dialect/SCF/IR/SCF.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Parser/Parser.h"
#include "mlir/Pass/Pass.h"
#include "mlir/Pass/PassManager.h"
#include "llvm/Support/raw_ostream.h"
#include "gtest/gtest.h"

#include <mutex>
#include <string>

using namespace mlir;
using namespace mlir::velkir;

namespace {

// Fixture that owns one context and the module parsed last. The lookups `op`, `value` and
// `function` all search that module, so a second `parse` in the same test frees the earlier
// operations, and Values or operation pointers taken before it must not be used again.
class IntegerProofsTest : public ::testing::Test {
protected:
  IntegerProofsTest() {
    // The dialects are loaded and not just registered, because several tests also create
    // operations directly with `OpBuilder` or `ModuleOp::create`, which needs the dialect to be
    // present in the context.
    ctx.loadDialect<VelkirDialect, orvvec::OrvVecDialect,
                    orvcube::OrvCubeDialect, arith::ArithDialect,
                    func::FuncDialect, scf::SCFDialect>();
    // The IR texts use operations such as `test.sink`, `test.use` and `test.region`, which belong
    // to no dialect. Without this permission the parser would reject them and every test built on
    // them.
    ctx.allowUnregisteredDialects();
  }

  // Replaces the fixture's module and returns a handle that does not own it; the module lives
  // until the next `parse` or the end of the test.
  ModuleOp parse(llvm::StringRef text) {
    module = parseSourceString<ModuleOp>(text, &ctx);
    EXPECT_TRUE(module) << text.str();
    return *module;
  }

  /// The operation carrying `test.id = "<id>"`.
  Operation *op(llvm::StringRef id) {
    Operation *found = findOpByTestId(*module, id);
    EXPECT_TRUE(found) << id.str();
    return found;
  }
  // Gives result 0 only. Tests that need another result, an iteration argument or a yielded
  // operand go through `op` and cast to the concrete operation.
  Value value(llvm::StringRef id) { return op(id)->getResult(0); }

  // Finds functions placed directly in the outer module. A function of a nested module must be
  // looked up through that module, as the tests with `@inner` do.
  func::FuncOp function(llvm::StringRef name) {
    return module->lookupSymbol<func::FuncOp>(name);
  }

  // Declared before `module` so that it is destroyed after it: members are destroyed in reverse
  // order, and the operations of the module refer to types, attributes and storage owned by the
  // context.
  MLIRContext ctx;
  OwningOpRef<ModuleOp> module;
};

//===----------------------------------------------------------------------===//
// Launch bounds
//===----------------------------------------------------------------------===//

constexpr llvm::StringLiteral kLaunchModule = R"mlir(
  func.func @k() { return }
  func.func @j() { return }
  func.func @unused() { return }
  func.func @host(%n: i64) {
    %c8 = arith.constant 8 : i64
    %c16 = arith.constant 16 : i64
    velkir.kernel_launch @k(%c8) []
    velkir.kernel_launch @k(%c16) []
    velkir.kernel_launch @j(%n) []
    return
  }
  module @inner {
    func.func @nested() { return }
    func.func @launcher() {
      %c4 = arith.constant 4 : i64
      velkir.kernel_launch @nested(%c4) []
      return
    }
  }
)mlir";

// One table built from the outer module answers for functions at both nesting levels. The
// functions differ in how they are launched: with constants, with an argument, or not at all.
TEST_F(IntegerProofsTest, LaunchBoundsOfEveryModuleInOneTable) {
  ModuleOp m = parse(kLaunchModule);
  LaunchBoundsTable table(m);
  // The two launches of `@k` use the constants 8 and 16, and the bounds are the smallest and
  // largest count seen, so {8, 16}.
  EXPECT_EQ(table.lookup(function("k")), (LaunchBounds{8, 16}));
  // `@j` is launched with the argument `%n`, whose value is unknown. A single launch without a
  // constant count is enough to leave the function without bounds.
  EXPECT_EQ(table.lookup(function("j")), std::nullopt);
  EXPECT_EQ(table.lookup(function("unused")), std::nullopt);
  EXPECT_EQ(table.lookup(function("host")), std::nullopt);
  auto inner = m.lookupSymbol<ModuleOp>("inner");
  auto nested = inner.lookupSymbol<func::FuncOp>("nested");
  // The one launch of `@nested` has the constant 4, so minimum and maximum coincide. Its launcher
  // sits in the inner module, which shows that the table descends into nested modules.
  EXPECT_EQ(table.lookup(nested), (LaunchBounds{4, 4}));
  // No table, or the empty one: no bounds.
  EXPECT_EQ(getKernelLaunchBounds(function("k"), nullptr), std::nullopt);
  EXPECT_EQ(getKernelLaunchBounds(function("k"), &table),
            (LaunchBounds{8, 16}));
  // A table of another module knows nothing of these functions.
  OwningOpRef<ModuleOp> other = ModuleOp::create(UnknownLoc::get(&ctx));
  // The lookup is by function, and the empty module contributed no launches, so the answer is "no
  // bounds" even though `@k` has {8, 16} in the table of its own module.
  EXPECT_EQ(LaunchBoundsTable(*other).lookup(function("k")), std::nullopt);
}

TEST_F(IntegerProofsTest, LaunchBoundsNeedKnownSymbolUses) {
  // An unregistered operation with a region may hold references: no
  // function of its module has bounds.
  ModuleOp m = parse(R"mlir(
    func.func @k() { return }
    func.func @host() {
      %c8 = arith.constant 8 : i64
      velkir.kernel_launch @k(%c8) []
      "test.opaque"() ({ }) : () -> ()
      return
    }
  )mlir");
  // The only visible launch would give {8, 8}. The answer has to be none because the uses of a
  // symbol cannot be enumerated when an unregistered operation with a region might be a symbol
  // table of its own.
  EXPECT_EQ(LaunchBoundsTable(m).lookup(function("k")), std::nullopt);
}

// A reference such as `@k::@inner` has `@k` as its root and is therefore a use of `@k`. It is not
// the callee of a launch, so it voids the bounds that the launch with 8 would give.
TEST_F(IntegerProofsTest, LaunchBoundsRefuseNestedReferences) {
  ModuleOp m = parse(R"mlir(
    func.func @k() { return }
    func.func @host() {
      %c8 = arith.constant 8 : i64
      velkir.kernel_launch @k(%c8) []
      "test.use"() {ref = @k::@inner} : () -> ()
      return
    }
  )mlir");
  EXPECT_EQ(LaunchBoundsTable(m).lookup(function("k")), std::nullopt);
}

/// The launch bounds of one function by the direct definition: every use of
/// its symbol within its nearest module is the callee of a launch with a
/// constant block count in 1..2147483647.
std::optional<LaunchBounds> directLaunchBounds(func::FuncOp function) {
  // Uses are searched within the nearest module and not the outermost one, so two functions with
  // the same name in different modules do not disturb each other.
  auto module = function->getParentOfType<ModuleOp>();
  if (!module)
    return std::nullopt;
  std::optional<SymbolTable::UseRange> uses =
      SymbolTable::getSymbolUses(function, module);
  // A missing range means that the uses could not be enumerated, an empty one that nothing refers
  // to the function. Neither case gives a block count to bound.
  if (!uses || uses->empty())
    return std::nullopt;
  std::optional<LaunchBounds> bounds;
  for (const SymbolTable::SymbolUse &use : *uses) {
    auto launch = dyn_cast<KernelLaunchOp>(use.getUser());
    // Being used by a launch is not enough: the launch may name the function in some other
    // attribute, as `{other = @a}` does on a launch of `@f`. Comparing the callee rejects that
    // use.
    if (!launch || launch.getCallee() != function.getSymName())
      return std::nullopt;
    // Looks through casts, so the `arith.extsi` of the constant 2 in the test below counts as the
    // constant 2.
    std::optional<int64_t> count =
        getConstantIntThroughCasts(launch.getBlockNum());
    // A count outside the range voids the whole answer instead of being skipped, because the
    // bounds must cover each launch. This is the case of `@c`, launched with 0.
    if (!count || *count < 1 || *count > 2147483647)
      return std::nullopt;
    // Widens the interval by one count at a time. For `@f` the counts 4 and 2 give {4, 4} first
    // and then {2, 4}; the order of the uses does not matter.
    bounds = bounds ? LaunchBounds{std::min(bounds->minimum, *count),
                                   std::max(bounds->maximum, *count)}
                    : LaunchBounds{*count, *count};
  }
  return bounds;
}

// Each function of the module stands for one reason to have or lose bounds: `@b` has a launch with
// an unknown count, `@c` a zero count, `@d` an ordinary call besides its launch, `@e` a nested
// reference, `@f` a count behind a cast. The table is compared with the slower direct definition
// on each of them.
TEST_F(IntegerProofsTest, LaunchBoundsTableAgreesWithTheDirectDefinition) {
  ModuleOp m = parse(R"mlir(
    func.func @a() { return }
    func.func @b() { return }
    func.func @c() { return }
    func.func @d() { return }
    func.func @e() { return }
    func.func @f() { return }
    func.func @host(%n: i64) {
      %c2 = arith.constant 2 : i32
      %e2 = arith.extsi %c2 : i32 to i64
      %c4 = arith.constant 4 : i64
      %c0 = arith.constant 0 : i64
      velkir.kernel_launch @a(%c4) []
      velkir.kernel_launch @b(%c4) []
      velkir.kernel_launch @b(%n) []
      velkir.kernel_launch @c(%c0) []
      velkir.kernel_launch @d(%c4) []
      func.call @d() : () -> ()
      velkir.kernel_launch @e(%c4) []
      "test.use"() {ref = @e::@x} : () -> ()
      velkir.kernel_launch @f(%c4) [] {other = @a}
      velkir.kernel_launch @f(%e2) []
      return
    }
    module @inner {
      func.func @a() { return }
      func.func @launcher() {
        %c3 = arith.constant 3 : i64
        velkir.kernel_launch @a(%c3) []
        return
      }
    }
  )mlir");
  LaunchBoundsTable table(m);
  unsigned checked = 0;
  // The walk enters `@inner` as well, so the inner `@a` is checked against the uses in its own
  // module.
  m.walk([&](func::FuncOp function) {
    EXPECT_EQ(table.lookup(function), directLaunchBounds(function))
        << function.getSymName().str();
    ++checked;
  });
  // Seven functions in the outer module and two in the inner one. The count guards against a walk
  // that visits too little and passes without comparing anything.
  EXPECT_EQ(checked, 9u);
  // @a is also named by an attribute of the launch of @f.
  EXPECT_EQ(table.lookup(function("a")), std::nullopt);
  EXPECT_EQ(table.lookup(function("f")), (LaunchBounds{2, 4}));
  auto inner = m.lookupSymbol<ModuleOp>("inner");
  // The stray attribute that voids the outer `@a` names the outer symbol. The inner function of
  // the same name keeps the bounds of its own launch, which has the constant 3.
  EXPECT_EQ(table.lookup(inner.lookupSymbol<func::FuncOp>("a")),
            (LaunchBounds{3, 3}));
}

/// A function pass that fingerprints its function as the synchronization
/// chain does, and records whether a module table was cached for it.
struct FingerprintFunctionsPass
    : PassWrapper<FingerprintFunctionsPass, OperationPass<func::FuncOp>> {
  // A class in an anonymous namespace cannot use the name-based type id that MLIR falls back to,
  // so the pass has to define its own id.
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(FingerprintFunctionsPass)
  FingerprintFunctionsPass(std::mutex &mutex,
                           llvm::StringMap<std::string> &results)
      : mutex(mutex), results(results) {}
  StringRef getArgument() const final { return "test-fingerprint-functions"; }

  void runOnOperation() override {
    // The fingerprint is computed before the lock is taken, so with threading on the functions are
    // still fingerprinted in parallel and only the write to the map is serialized.
    std::string text = computeSyncSnapshot(getOperation());
    std::lock_guard<std::mutex> lock(mutex);
    // Keyed by the bare symbol name, which is enough here: the nested pass runs on the functions
    // directly inside the outer module, and their names are unique there.
    results[getOperation().getSymName()] = text;
  }

  // References and not copies, because the pass manager clones the pass for its threads and the
  // clones must share one mutex and one map. Both have to outlive the run.
  std::mutex &mutex;
  llvm::StringMap<std::string> &results;
};

/// A module pass that computes the table for the function passes after it.
struct ComputeLaunchBoundsPass
    : PassWrapper<ComputeLaunchBoundsPass, OperationPass<ModuleOp>> {
  MLIR_DEFINE_EXPLICIT_INTERNAL_INLINE_TYPE_ID(ComputeLaunchBoundsPass)
  StringRef getArgument() const final { return "test-compute-launch-bounds"; }
  // Asking for the analysis is what builds the table and caches it on the module; its value is not
  // needed here.
  void runOnOperation() override {
    (void)getAnalysis<LaunchBoundsTable>();
    // Without this the pass manager would drop the table as soon as the pass ends, and the
    // function passes after it would no longer find a cached one. The pass changes no IR, so
    // keeping it is correct.
    markAllAnalysesPreserved();
  }
};

// Establishes that a fingerprint taken by a function pass depends on the function alone. If a
// cached table could leak into it, the same function would get different fingerprints depending on
// which passes ran before.
TEST_F(IntegerProofsTest, ChainFingerprintNeedsNoTable) {
  ModuleOp m = parse(kLaunchModule);
  LaunchBoundsTable table(m);
  // The chain's fingerprint is the one without launch bounds, although @k
  // has bounds in the module's table.
  OwningOpRef<ModuleOp> empty = ModuleOp::create(UnknownLoc::get(&ctx));
  // The table of an empty module has no bounds for `@k`, so this is the fingerprint of the
  // function's own text. The runs below are compared with it.
  std::string expected =
      computeSyncSnapshot(function("k"), LaunchBoundsTable(*empty));
  // Checks the premise first: `@k` does have bounds in the real table, and they do change the
  // fingerprint when that table is passed explicitly. Otherwise the equalities below would show
  // nothing.
  ASSERT_TRUE(getKernelLaunchBounds(function("k"), &table).has_value());
  EXPECT_NE(computeSyncSnapshot(function("k"), table), expected);

  // The same from a function pass whether or not a module pass cached the
  // table, with threading on or off.
  for (bool threaded : {false, true}) {
    // The same module is run through all four combinations. This works because neither pass
    // changes the IR, so each run starts from the same functions.
    for (bool cached : {false, true}) {
      // Threading is a property of the context, so it is switched while no pass manager is running
      // on it.
      ctx.enableMultithreading(threaded);
      std::mutex mutex;
      llvm::StringMap<std::string> results;
      // Declared after the mutex and the map, and so destroyed before them; the passes it owns
      // hold references to both.
      PassManager pm(&ctx);
      if (cached)
        pm.addPass(std::make_unique<ComputeLaunchBoundsPass>());
      pm.addNestedPass<func::FuncOp>(
          std::make_unique<FingerprintFunctionsPass>(mutex, results));
      ASSERT_TRUE(succeeded(pm.run(m)));
      EXPECT_EQ(results["k"], expected)
          << "threaded " << threaded << ", cached " << cached;
      // `@host` has no bounds in any table. It is compared with a direct call made outside a pass,
      // so the surroundings of the call are shown not to matter either.
      EXPECT_EQ(results["host"], computeSyncSnapshot(function("host")));
    }
  }
}

//===----------------------------------------------------------------------===//
// Fingerprint
//===----------------------------------------------------------------------===//

TEST_F(IntegerProofsTest, FingerprintIsTheDigestOfThePrintedFunction) {
  ModuleOp m = parse(R"mlir(
    func.func @k() attributes {velkir.buffer.auto_sync} { return }
    func.func @host() {
      %c8 = arith.constant 8 : i64
      %c16 = arith.constant 16 : i64
      velkir.kernel_launch @k(%c8) []
      velkir.kernel_launch @k(%c16) []
      return
    }
  )mlir");
  // SHA-256 of "func.func @k() attributes {velkir.buffer.auto_sync} {\n
  // return\n}", with and without "launch:8:16".
  OwningOpRef<ModuleOp> other = ModuleOp::create(UnknownLoc::get(&ctx));
  // The literals pin the exact text that is hashed. A change in how the function is printed, in
  // the attributes included or in the launch suffix fails here, and it would also make snapshots
  // already stored in IR stale.
  EXPECT_EQ(computeSyncSnapshot(function("k"), LaunchBoundsTable(*other)),
            "91436BD58A3BBA900C7D5E420919444808CED70D6D7BAAEE93F45B21EF5A37B9");
  // The chain's fingerprint never has the bounds.
  EXPECT_EQ(computeSyncSnapshot(function("k")),
            "91436BD58A3BBA900C7D5E420919444808CED70D6D7BAAEE93F45B21EF5A37B9");
  LaunchBoundsTable table(m);
  // The launches with 8 and 16 give the bounds {8, 16}, which add the launch suffix to the hashed
  // text and so give a different digest for the same function.
  EXPECT_EQ(computeSyncSnapshot(function("k"), table),
            "534F35500E50793FE5467A8DA0805936CFB915AE3C3BD8ED750B5068B63A012B");
}

// Covers the round trip of a snapshot: computing it leaves no trace in the IR, stamping stores it,
// and a later change of the function makes it stale.
TEST_F(IntegerProofsTest, FingerprintLeavesTheFunctionAsItWas) {
  // The function already carries an old snapshot between two other attributes, so a computation
  // that set the attribute aside and failed to restore it would show up in the printed text.
  parse(R"mlir(
    func.func @k() attributes {velkir.buffer.auto_sync, velkir.buffer.sync_snapshot = "OLD", z.last} { return }
  )mlir");
  func::FuncOp k = function("k");
  // Printing the whole operation gives a cheap comparison that covers attributes as well as the
  // body.
  auto print = [&] {
    std::string text;
    llvm::raw_string_ostream os(text);
    k->print(os);
    return text;
  };
  std::string before = print();
  LaunchBoundsTable table(*module);
  std::string first = computeSyncSnapshot(k, table);
  EXPECT_EQ(print(), before);
  // Asking again gives the same text, so the first call left nothing behind that enters the second
  // digest.
  EXPECT_EQ(computeSyncSnapshot(k, table), first);
  // A SHA-256 digest has 32 bytes, written as two hexadecimal digits each.
  EXPECT_EQ(first.size(), 64u);

  // "OLD" is a string but not the digest of this function, so the snapshot counts as stale until
  // it is stamped.
  EXPECT_FALSE(isSyncSnapshotCurrent(k));
  ASSERT_TRUE(succeeded(stampSyncSnapshot(k)));
  EXPECT_TRUE(isSyncSnapshotCurrent(k));
  // The fingerprint recomputed after stamping equals the stored one, although the stamp itself
  // changed the snapshot attribute. The snapshot therefore takes no part in its own digest; if it
  // did, no function could be current.
  EXPECT_EQ(cast<StringAttr>(k->getAttr(attr::kBufferSyncSnapshot)).getValue(),
            computeSyncSnapshot(k));
  // Any other attribute does belong to the hashed text. Adding one after the stamp makes the
  // stored snapshot stale without touching the body.
  k->setAttr(attr::kBufferSyncAnalyzed, UnitAttr::get(&ctx));
  EXPECT_FALSE(isSyncSnapshotCurrent(k));
  // A fingerprint that is not a string is never current.
  k->setAttr(attr::kBufferSyncSnapshot, UnitAttr::get(&ctx));
  EXPECT_FALSE(isSyncSnapshotCurrent(k));
}

//===----------------------------------------------------------------------===//
// Equality
//===----------------------------------------------------------------------===//

TEST_F(IntegerProofsTest, EqualityOfNullAndIdenticalValues) {
  parse(R"mlir(
    func.func @f(%x: index) {
      %a = arith.addi %x, %x {test.id = "a"} : index
      return
    }
  )mlir");
  IntegerEqualityEngine engine;
  Value a = value("a");
  // Two null values count as equal and a null value equals no real one, in either order. Callers
  // can thus compare optional operands without testing for null first.
  EXPECT_TRUE(engine.areEqual(Value(), Value(), 0));
  EXPECT_TRUE(engine.areEqual(a, a, 0));
  EXPECT_FALSE(engine.areEqual(a, Value(), 0));
  EXPECT_FALSE(engine.areEqual(Value(), a, 0));
  // Beyond the depth bound nothing is proved, and asking again at depth 0
  // is unaffected by the deep answer.
  OpBuilder builder(a.getDefiningOp());
  // A second addition with the same operands as `%a`, placed before it. It differs only in lacking
  // the `test.id` attribute.
  Value b =
      builder
          .create<arith::AddIOp>(a.getLoc(), a.getDefiningOp()->getOperand(0),
                                 a.getDefiningOp()->getOperand(1))
          .getResult();
  // Discardable attributes take part in the comparison.
  EXPECT_FALSE(engine.areEqual(a, b, 0));
  // Copies the whole attribute dictionary, `test.id` included, so that the two additions become
  // structurally identical.
  b.getDefiningOp()->setAttrs(a.getDefiningOp()->getAttrDictionary());
  // The engine has just answered that the two values differ and may remember it. After an
  // operation is changed in place the memo must be cleared, or the old answer could be returned.
  engine.resetMemo();
  // The values are equal now, but depth 65 lies beyond the bound, where the engine gives up. False
  // means "not proved" and not "different".
  EXPECT_FALSE(engine.areEqual(a, b, 65));
  // The same pair at depth 0, with no reset in between: the answer cut off by the bound must not
  // have been remembered as a real one.
  EXPECT_TRUE(engine.areEqual(a, b, 0));
  b.getDefiningOp()->erase();
}

// `mayBeEqual` is the quick filter in front of `areEqual`: a false answer rules the pair out. It
// must therefore hold wherever equality is provable, and on the pairs chosen here it is expected
// to be exact as well.
TEST_F(IntegerProofsTest, MayBeEqualWhereverEqualityIsProved) {
  // The compared values carry no attribute of their own (discardable
  // attributes take part in the comparison); the sink names them.
  parse(R"mlir(
    func.func @f(%x: index, %n: index, %m: i32) {
      %c1 = arith.constant 1 : index
      %c3 = arith.constant 3 : index
      %c4 = arith.constant 4 : index
      %r:2 = scf.for %i = %x to %n step %c1 iter_args(%p = %x, %q = %x)
          -> (index, index) {
        %p2 = arith.addi %p, %c1 : index
        %q2 = arith.addi %q, %c1 : index
        scf.yield %p2, %q2 : index, index
      } {test.id = "loop"}
      %a1 = arith.addi %x, %c1 : index
      %a2 = arith.muli %a1, %a1 : index
      %a3 = arith.addi %a2, %c1 : index
      %a4 = arith.muli %a3, %a3 : index
      %a5 = arith.addi %a4, %n : index
      %b1 = arith.addi %x, %c1 : index
      %b2 = arith.muli %b1, %b1 : index
      %b3 = arith.addi %b2, %c1 : index
      %b4 = arith.muli %b3, %b3 : index
      %b5 = arith.addi %b4, %n : index
      %lt3 = arith.cmpi slt, %c3, %n : index
      %lt4 = arith.cmpi slt, %c4, %n : index
      %gt3 = arith.cmpi sgt, %c3, %n : index
      %lt3b = arith.cmpi slt, %c3, %n : index
      %cast = arith.index_cast %x : index to i32
      "test.sink"(%a5, %b5, %lt3, %lt4, %gt3, %lt3b, %cast) {test.id = "sink"}
          : (index, index, i1, i1, i1, i1, i32) -> ()
      return
    }
  )mlir");
  scf::ForOp loop = cast<scf::ForOp>(op("loop"));
  // Both arguments start from `%x` and are advanced by 1. Neither can be proved equal from its
  // definition alone: the proof assumes `%p` = `%q` on entry to an iteration and shows that the
  // yielded values are then equal again.
  Value p = loop.getRegionIterArgs()[0], q = loop.getRegionIterArgs()[1];
  Operation *yield = loop.getBody()->getTerminator();
  Operation *sink = op("sink");
  // Operands of the sink by position: 0 and 1 are the long chains `%a5` and `%b5`, 2 to 5 the
  // comparisons `%lt3`, `%lt4`, `%gt3` and `%lt3b`, 6 the cast.
  auto sunk = [&](unsigned index) { return sink->getOperand(index); };
  Value x = function("f").getArgument(0), m = function("f").getArgument(2);
  struct Case {
    Value a, b;
    bool equal;
  };
  // The pair of `%p` and `%x` is a near miss: they agree in the first iteration, but in the next
  // one `%p` is `%x` + 1, so the equality must be refused.
  Case cases[] = {
      // Iteration arguments equal by co-induction, the values computed from
      // them, and the results of one loop.
      {p, q, true},
      {yield->getOperand(0), yield->getOperand(1), true},
      {loop.getResult(0), loop.getResult(1), true},
      // Equal beyond the levels a fingerprint looks through.
      {sunk(0), sunk(1), true},
      {sunk(2), sunk(5), true},
      // Different constants, predicates, arguments or types.
      {sunk(2), sunk(3), false},
      {sunk(2), sunk(4), false},
      {p, x, false},
      {sunk(6), m, false},
  };
  for (bool cached : {false, true}) {
    IntegerEqualityEngine engine(/*rangeCacheEnabled=*/cached);
    for (auto [index, c] : llvm::enumerate(cases)) {
      // Clears what earlier rows left behind, so that each proof is made from scratch and does not
      // depend on the order of the table.
      engine.resetMemo();
      EXPECT_EQ(engine.areEqual(c.a, c.b, 0), c.equal) << index;
      // Asked twice: a remembered fingerprint answers the same.
      for (int round = 0; round < 2; ++round) {
        // Both directions are asked because the filter has to be symmetric: a pair ruled out in
        // one order only would make proofs depend on how the caller names its operands.
        EXPECT_EQ(engine.mayBeEqual(c.a, c.b), c.equal) << index;
        EXPECT_EQ(engine.mayBeEqual(c.b, c.a), c.equal) << index;
      }
    }
    // The identity proofs, remembered per ordered pair with the cache, answer
    // as the fresh proof: each pair in table order, the table twice (rows
    // share their first value with rows of the other answer).
    for (int round = 0; round < 2; ++round)
      for (auto [index, c] : llvm::enumerate(cases)) {
        // No reset here, on purpose: with the cache on, the second round meets answers remembered
        // in the first, and they must agree with the ones first given.
        EXPECT_EQ(engine.proveResourceIdentity(c.a, c.b).proved, c.equal)
            << index << ", round " << round << ", cached " << cached;
        EXPECT_EQ(engine.proveResourceIdentity(c.b, c.a).proved, c.equal)
            << index << ", round " << round << ", cached " << cached;
      }
  }
}

// Addition wraps modulo a power of two, and a smaller power of two divides that modulus, so the
// low bits of a sum survive an overflow. Hence (x + a) mod 2^k depends on a only through a mod
// 2^k, which does not carry over to a modulus such as 3.
TEST_F(IntegerProofsTest, ResiduesByPowersOfTwoDependOnTheAddendsLowBits) {
  parse(R"mlir(
    func.func @f(%x: index, %y: index, %w: i8, %z: index) {
      %c1 = arith.constant 1 : index
      %c2 = arith.constant 2 : index
      %c3 = arith.constant 3 : index
      %c4 = arith.constant 4 : index
      %c5 = arith.constant 5 : index
      %cm1 = arith.constant -1 : index
      %big = arith.constant 4294967296 : index
      %b2 = arith.constant 2 : i8
      %r0 = arith.remui %x, %c2 : index
      %a2 = arith.addi %x, %c2 : index
      %r2 = arith.remui %a2, %c2 : index
      %a1 = arith.addi %x, %c1 : index
      %r1 = arith.remui %a1, %c2 : index
      %a3 = arith.addi %x, %c3 : index
      %r3 = arith.remui %a3, %c2 : index
      %am1 = arith.addi %x, %cm1 : index
      %rm1 = arith.remui %am1, %c2 : index
      %a3l = arith.addi %c3, %x : index
      %r3l = arith.remui %a3l, %c2 : index
      %q1 = arith.remui %a1, %c4 : index
      %a5 = arith.addi %x, %c5 : index
      %q5 = arith.remui %a5, %c4 : index
      %q3 = arith.remui %a3, %c4 : index
      %t0 = arith.remui %x, %c3 : index
      %t2 = arith.remui %a2, %c3 : index
      %y2 = arith.addi %y, %c2 : index
      %ry2 = arith.remui %y2, %c2 : index
      %g0 = arith.remui %x, %big : index
      %ab = arith.addi %x, %big : index
      %gb = arith.remui %ab, %big : index
      %w0 = arith.remui %w, %b2 : i8
      %wa = arith.addi %w, %b2 : i8
      %w2 = arith.remui %wa, %b2 : i8
      %s0 = arith.index_cast %r0 : index to i64
      %s2 = arith.index_cast %r2 : index to i64
      %e0 = arith.cmpi eq, %r0, %c1 : index
      %e2 = arith.cmpi eq, %r2, %c1 : index
      %u = arith.addi %x, %z : index
      %v = arith.addi %x, %z : index
      %ru = arith.remui %u, %c2 : index
      %va = arith.addi %v, %c2 : index
      %rv = arith.remui %va, %c2 : index
      "test.sink"(%r0, %r2, %r1, %r3, %rm1, %r3l, %q1, %q5, %q3, %t0, %t2,
                  %ry2, %g0, %gb, %w0, %w2, %s0, %s2, %e0, %e2, %ru, %rv)
          {test.id = "sink"}
          : (index, index, index, index, index, index, index, index, index,
             index, index, index, index, index, i8, i8, i64, i64, i1, i1,
             index, index) -> ()
      return
    }
  )mlir");
  Operation *sink = op("sink");
  enum {
    // Positions of the sink's operands. The order must match the operand list in the IR above, so
    // a value added there needs an entry at the same place here.
    R0, R2, R1, R3, RM1, R3L, Q1, Q5, Q3, T0, T2, RY2, G0, GB, W0, W2, S0, S2,
    E0, E2, RU, RV
  };
  struct Case {
    unsigned a, b;
    bool equal;
  };
  // Worked rows: 5 mod 4 is 1, so x + 1 and x + 5 leave the same remainder by 4, while x + 3 does
  // not. The constant -1 has its low bit set, as 1 has, so x - 1 and x + 1 agree modulo 2.
  Case cases[] = {
      // The same base, addends equal modulo the power of two (a negative
      // addend wraps; the constant on either side).
      {R0, R2, true},
      {R1, R3, true},
      {R1, RM1, true},
      {R1, R3L, true},
      {Q1, Q5, true},
      {W0, W2, true},
      // And what is computed from them.
      {S0, S2, true},
      {E0, E2, true},
      {RU, RV, true},
      // Other addends, another base, a modulus that is no power of two, or
      // one the width of `index` may not hold.
      {R0, R1, false},
      {Q1, Q3, false},
      {T0, T2, false},
      {R0, RY2, false},
      {G0, GB, false},
  };
  for (bool cached : {false, true}) {
    IntegerEqualityEngine engine(/*rangeCacheEnabled=*/cached);
    for (auto [index, c] : llvm::enumerate(cases)) {
      Value a = sink->getOperand(c.a), b = sink->getOperand(c.b);
      // Reset before each direction, so that the reversed question is proved by itself and not
      // answered from the first one.
      engine.resetMemo();
      EXPECT_EQ(engine.areEqual(a, b, 0), c.equal) << index;
      engine.resetMemo();
      EXPECT_EQ(engine.areEqual(b, a, 0), c.equal) << index;
      // The filter is checked on equal pairs only. It must not rule those out, while for unequal
      // pairs a "maybe" would still be a correct answer.
      if (c.equal) {
        EXPECT_TRUE(engine.mayBeEqual(a, b)) << index;
      }
      EXPECT_EQ(engine.proveResourceIdentity(a, b).proved, c.equal)
          << index << ", cached " << cached;
    }
  }
  // The bases are compared where the comparison by structure would reach
  // them (through the remainder and the addition): a chain of residues is
  // followed no deeper than before.
  IntegerEqualityEngine engine;
  // Here the bases themselves are two separate additions of `%x` and `%z`, so they have to be
  // compared by structure, which costs depth.
  Value ru = sink->getOperand(RU), rv = sink->getOperand(RV);
  // The bases sit two levels below the remainders. Starting at 62 they are compared at 64, the
  // last depth allowed; starting at 63 they would be at 65, where nothing is proved.
  EXPECT_TRUE(engine.areEqual(ru, rv, 62));
  // Without the reset the second question could be answered from the proof just made at depth 62.
  engine.resetMemo();
  EXPECT_FALSE(engine.areEqual(ru, rv, 63));
}

TEST_F(IntegerProofsTest, CollapseEqualArms) {
  parse(R"mlir(
    func.func @f(%c: i1, %x: index, %y: index) {
      %s = arith.select %c, %x, %x {test.id = "same"} : index
      %d = arith.select %c, %x, %y {test.id = "different"} : index
      %r = scf.if %c -> (index) {
        %t = arith.addi %x, %y : index
        scf.yield %t : index
      } else {
        %e = arith.addi %x, %y : index
        scf.yield %e : index
      } {test.id = "if"}
      return
    }
  )mlir");
  IntegerEqualityEngine engine;
  Value x = function("f").getArgument(1);
  // Both arms are `%x`, so the condition does not matter and the select stands for `%x` itself.
  EXPECT_EQ(engine.collapseEqualArms(value("same")), x);
  // With arms that are not provably equal the value comes back unchanged. A caller can apply the
  // function to anything and compare the result with its input to see whether something collapsed.
  EXPECT_EQ(engine.collapseEqualArms(value("different")), value("different"));
  auto ifOp = cast<scf::IfOp>(op("if"));
  // The arms yield two different additions that are equal by structure, and the one of the then
  // branch is chosen. That value is defined inside the branch, so it serves for comparison and
  // cannot be used as an operand after the `scf.if`.
  EXPECT_EQ(engine.collapseEqualArms(value("if")),
            getIfYieldedValue(ifOp, /*thenBranch=*/true, 0));
  // A block argument has no arms to look at and is returned as it is.
  EXPECT_EQ(engine.collapseEqualArms(x), x);
}

//===----------------------------------------------------------------------===//
// Ranges
//===----------------------------------------------------------------------===//

TEST_F(IntegerProofsTest, RangeCacheAndFitting) {
  parse(R"mlir(
    func.func @f(%x: i64) {
      %c4 = arith.constant 4 : i64
      %r = arith.remui %x, %c4 {test.id = "r"} : i64
      return
    }
  )mlir");
  Value r = value("r");
  IntegerEqualityEngine cached(/*rangeCacheEnabled=*/true);
  // Nothing is known of `%x`, so the range comes from the divisor alone: an unsigned remainder by
  // 4 lies in 0..3.
  EXPECT_EQ(cached.getIntegerRange(r), IntegerRange::get(0, 3));
  // `lookupCachedRange` only reads the memory and computes nothing, so this answer shows that the
  // query before it stored its result.
  EXPECT_EQ(cached.lookupCachedRange(r), IntegerRange::get(0, 3));
  IntegerEqualityEngine uncached;
  EXPECT_EQ(uncached.getIntegerRange(r), IntegerRange::get(0, 3));
  // Without the cache the range is the same but nothing is kept, so the lookup comes back empty.
  EXPECT_EQ(uncached.lookupCachedRange(r), std::nullopt);

  Type i8 = IntegerType::get(&ctx, 8);
  // An 8-bit value is read as signed, so -128..127 just fits.
  EXPECT_EQ(fitRangeToValueWidth(-128, 127, i8), IntegerRange::get(-128, 127));
  // One step outside the width on either side makes the range invalid. It is not clamped, since a
  // clamped range would claim bounds that were not proved.
  EXPECT_FALSE(fitRangeToValueWidth(-129, 0, i8).valid);
  EXPECT_FALSE(fitRangeToValueWidth(0, 128, i8).valid);
  // Widths above 64 bits cannot be covered by 64-bit bounds, and a float has no integer width, so
  // even the small range 0..1 is refused for both.
  EXPECT_FALSE(fitRangeToValueWidth(0, 1, IntegerType::get(&ctx, 65)).valid);
  EXPECT_FALSE(fitRangeToValueWidth(0, 1, Float32Type::get(&ctx)).valid);
}

// `rangeOfLoopCarriedStep` bounds the value a loop carries into its next iteration, given an
// assumed range for the carried argument. The operations in the body are the shapes that such a
// step may have.
TEST_F(IntegerProofsTest, LoopCarriedStep) {
  parse(R"mlir(
    func.func @f(%c: i1, %x: index) {
      %c0 = arith.constant 0 : index
      %c1 = arith.constant 1 : index
      %c4 = arith.constant 4 : index
      %c10 = arith.constant 10 : index
      scf.for %i = %c0 to %c10 step %c1 iter_args(%s = %c0) -> (index) {
        %n = arith.addi %s, %c1 : index
        %w = arith.remui %n, %c4 {test.id = "wrapped"} : index
        %sel = arith.select %c, %w, %s {test.id = "select"} : index
        %opaque = arith.addi %s, %x {test.id = "opaque"} : index
        scf.yield %sel : index
      } {test.id = "loop"}
      return
    }
  )mlir");
  auto loop = cast<scf::ForOp>(op("loop"));
  Value arg = loop.getRegionIterArgs()[0];
  // The assumption for `%s`: its initial value 0 and nothing else.
  IntegerRange argRange = IntegerRange::get(0, 0);
  // A step that hands the argument on unchanged keeps the assumed range.
  EXPECT_EQ(rangeOfLoopCarriedStep(arg, argRange, arg, 0), argRange);
  // The result is 0..3, although an argument of exactly 0 would give the remainder 1: the
  // remainder by 4 bounds the step whatever the argument is.
  EXPECT_EQ(rangeOfLoopCarriedStep(arg, argRange, value("wrapped"), 0),
            IntegerRange::get(0, 3));
  // The select may take either arm, so its range covers both: 0..3 of the remainder joined with
  // 0..0 of the argument is 0..3.
  EXPECT_EQ(rangeOfLoopCarriedStep(arg, argRange, value("select"), 0),
            IntegerRange::get(0, 3));
  // The step adds `%x`, of which nothing is known, so there is no valid range to report.
  EXPECT_FALSE(rangeOfLoopCarriedStep(arg, argRange, value("opaque"), 0).valid);
  // The same select as above, asked at depth 33, is refused: running out of depth gives an invalid
  // range and not a guess.
  EXPECT_FALSE(
      rangeOfLoopCarriedStep(arg, argRange, value("select"), 33).valid);
}

//===----------------------------------------------------------------------===//
// Control facts
//===----------------------------------------------------------------------===//

TEST_F(IntegerProofsTest, ConditionsUnderFactsAndTheirMemo) {
  parse(R"mlir(
    func.func @f(%c: i1, %d: i1) {
      %and = arith.andi %c, %d {test.id = "and"} : i1
      %or = arith.ori %c, %d {test.id = "or"} : i1
      return
    }
  )mlir");
  IntegerEqualityEngine engine;
  Value c = function("f").getArgument(0);
  Value d = function("f").getArgument(1);
  // One fact: `%c` is known to be false. That settles the conjunction, while the disjunction still
  // depends on `%d` and stays unknown.
  ControlFacts facts = {{c, false}};
  EXPECT_EQ(evaluateUnderControlFacts(engine, value("and"), facts, 0, nullptr),
            false);
  EXPECT_EQ(evaluateUnderControlFacts(engine, value("or"), facts, 0, nullptr),
            std::nullopt);
  // The first matching fact wins.
  ControlFacts both = {{d, true}, {c, true}, {c, false}};
  // The facts contradict each other on `%c`. Taking the first match gives `%c` true and `%d` true,
  // hence true for the conjunction; the later fact would have made it false.
  EXPECT_EQ(evaluateUnderControlFacts(engine, value("and"), both, 0, nullptr),
            true);
  // A caller's memo keeps unknown answers too.
  ConditionMemo memo;
  EXPECT_EQ(evaluateUnderControlFacts(engine, value("or"), facts, 0, &memo),
            std::nullopt);
  // The entry has to exist although its value is unknown. Presence in the map means "already
  // evaluated", so such a condition is not walked again.
  ASSERT_TRUE(memo.count(value("or")));
  EXPECT_EQ(memo[value("or")], std::nullopt);
  // The operands visited on the way are remembered too, here `%c` with the value from the fact.
  EXPECT_EQ(memo[c], false);
  // Beyond the depth bound: unknown, and nothing is stored.
  ConditionMemo deep;
  // An answer cut off by depth says nothing about the condition, so storing it would spoil later
  // questions asked at a smaller depth with the same memo.
  EXPECT_EQ(evaluateUnderControlFacts(engine, value("and"), facts, 65, &deep),
            std::nullopt);
  EXPECT_TRUE(deep.empty());
}

TEST_F(IntegerProofsTest, FactsOfEqualConditionsDecide) {
  // A fact decides every condition provably equal to its own, written
  // anywhere and however deep (the fingerprints look through four levels),
  // and no condition of another fingerprint.
  parse(R"mlir(
    func.func @f(%i: index, %a: index) {
      %n = arith.constant 4 : index
      %p = arith.remui %i, %n : index
      %c3 = arith.constant 3 : index
      %c3b = arith.constant 3 : index
      %c2 = arith.constant 2 : index
      %q = arith.cmpi eq, %p, %c3 : index
      %q2 = arith.cmpi eq, %p, %c3b : index
      %r = arith.cmpi eq, %p, %c2 : index
      %x1 = arith.addi %a, %a : index
      %x2 = arith.addi %x1, %a : index
      %x3 = arith.addi %x2, %a : index
      %x4 = arith.addi %x3, %a : index
      %x5 = arith.addi %x4, %a : index
      %y1 = arith.addi %a, %a : index
      %y2 = arith.addi %y1, %a : index
      %y3 = arith.addi %y2, %a : index
      %y4 = arith.addi %y3, %a : index
      %y5 = arith.addi %y4, %a : index
      %z5 = arith.addi %y4, %i : index
      %dx = arith.cmpi ult, %x5, %i : index
      %dy = arith.cmpi ult, %y5, %i : index
      %dz = arith.cmpi ult, %z5, %i : index
      "test.sink"(%q, %q2, %r, %dx, %dy, %dz) {test.id = "sink"}
          : (i1, i1, i1, i1, i1, i1) -> ()
      return
    }
  )mlir");
  Operation *sink = op("sink");
  // Operand positions in the sink, in the order of its operand list.
  enum { Q, Q2, R, DX, DY, DZ };
  // Each row asks for `condition` while `fact` is known to be false. An equal condition is
  // therefore decided as false, and an unrelated one stays undecided.
  struct Case {
    unsigned condition, fact;
    std::optional<bool> decided;
  } cases[] = {
      {Q, Q, false},          {Q, Q2, false},  {Q2, Q, false},
      {R, Q, std::nullopt},   {DX, DY, false}, {DY, DX, false},
      {DZ, DX, std::nullopt},
  };
  for (const Case &test : cases) {
    // A new engine for each row, so that no equality remembered from an earlier row helps to
    // decide this one.
    IntegerEqualityEngine engine(/*rangeCacheEnabled=*/true);
    ControlFacts facts = {{sink->getOperand(test.fact), false}};
    // `%dx` and `%dy` are equal only through chains of five additions, deeper than the
    // fingerprints see, so the equality engine must confirm them. `%dz` adds `%i` and not `%a` in
    // its last step and must stay unknown.
    EXPECT_EQ(evaluateUnderControlFacts(
                  engine, sink->getOperand(test.condition), facts, 0, nullptr),
              test.decided)
        << test.condition << " under " << test.fact;
  }
}

// The key a fact remembers of its condition rules out exactly the pairs
// the fingerprints rule out, is computed once per fact (its copies carry
// it) and takes no part in the fact's value.
TEST_F(IntegerProofsTest, ConditionKeysFollowFingerprints) {
  parse(R"mlir(
    func.func @f(%i: index, %a: index) {
      %n = arith.constant 4 : index
      %p = arith.remui %i, %n : index
      %c3 = arith.constant 3 : index
      %c3b = arith.constant 3 : index
      %c2 = arith.constant 2 : index
      %q = arith.cmpi eq, %p, %c3 : index
      %q2 = arith.cmpi eq, %p, %c3b : index
      %r = arith.cmpi eq, %p, %c2 : index
      %s = arith.cmpi slt, %c3, %a : index
      %t = arith.cmpi slt, %c2, %a : index
      "test.sink"(%q, %q2, %r, %s, %t) {test.id = "sink"}
          : (i1, i1, i1, i1, i1) -> ()
      return
    }
  )mlir");
  Operation *sink = op("sink");
  // Two engines, with and without the range cache. The key must come out the same from both,
  // because a fact may be keyed by one engine and read by another.
  IntegerEqualityEngine cached(/*rangeCacheEnabled=*/true), plain;
  for (Value a : sink->getOperands())
    for (Value b : sink->getOperands()) {
      // The facts are given opposite truth values on purpose: the key describes the condition
      // alone.
      ControlFact fa{a, true}, fb{b, false};
      // Zero marks a key that has not been computed yet, so a computed key must be something else.
      EXPECT_EQ(fa.conditionKey, 0u);
      // `getConditionKey` writes the key into the fact it is given, which is why `fa` and `fb`
      // carry one from here on.
      bool sameKey = getConditionKey(cached, fa) == getConditionKey(plain, fb);
      EXPECT_EQ(sameKey, cached.mayBeEqual(a, b));
      // Remembered on the fact, carried by its copies, never 0.
      EXPECT_NE(fa.conditionKey, 0u);
      ControlFacts copies = {fa};
      EXPECT_EQ(copies.front().conditionKey, fa.conditionKey);
      EXPECT_EQ(computeConditionKey(plain, a), fa.conditionKey);
      // Not part of the value.
      ControlFact fresh{a, true};
      // `fresh` still has the key 0 while `fa` has a real one. They must compare equal, or the
      // same fact would count as two depending on whether it had been asked for its key.
      EXPECT_EQ(fresh, fa);
      // A fact decides the conditions equal to its own, keys known or not.
      bool equal = a == b || (a == sink->getOperand(0) &&
                              b == sink->getOperand(1)) ||
                   (a == sink->getOperand(1) && b == sink->getOperand(0));
      // `fb` was keyed by the plain engine and is evaluated by the cached one, so a key that
      // depended on the engine would show up as a missed match. Only `%q` and `%q2` are equal
      // without being the same value.
      ControlFacts facts = {fb};
      EXPECT_EQ(evaluateUnderControlFacts(cached, a, facts, 0, nullptr),
                equal ? std::optional<bool>(false) : std::nullopt);
    }
}

// Trip counts, known and unknown, are the same with the range cache, which
// remembers each (an unknown one too) and answers from it afterwards.
TEST_F(IntegerProofsTest, TripCountsAndTheirCache) {
  parse(R"mlir(
    func.func @f(%n: index) {
      %c0 = arith.constant 0 : index
      %c1 = arith.constant 1 : index
      %c3 = arith.constant 3 : index
      %c10 = arith.constant 10 : index
      scf.for %i = %c0 to %c10 step %c3 {
      } {test.id = "four"}
      scf.for %i = %c10 to %c0 step %c1 {
      } {test.id = "none"}
      scf.for %i = %c0 to %n step %c1 {
      } {test.id = "symbolic"}
      scf.for %i = %c0 to %c10 step %c0 {
      } {test.id = "zero_step"}
      return
    }
  )mlir");
  // The first loop runs at 0, 3, 6 and 9, so 4 times. The second starts above its upper bound and
  // runs 0 times. A symbolic bound or a step of zero gives no count.
  struct Case {
    const char *id;
    std::optional<int64_t> trips;
  } cases[] = {{"four", 4},
               {"none", 0},
               {"symbolic", std::nullopt},
               {"zero_step", std::nullopt}};
  IntegerEqualityEngine cached(/*rangeCacheEnabled=*/true), plain;
  for (const Case &test : cases) {
    auto loop = cast<scf::ForOp>(op(test.id));
    EXPECT_FALSE(cached.lookupCachedTripCount(loop).has_value()) << test.id;
    EXPECT_EQ(getStaticTripCount(plain, loop), test.trips) << test.id;
    EXPECT_EQ(getStaticTripCount(cached, loop), test.trips) << test.id;
    // Two levels of optional: the outer one says whether the loop was asked about before, the
    // inner one whether its count is known. An empty inner value inside a present outer one is a
    // remembered "unknown".
    std::optional<std::optional<int64_t>> remembered =
        cached.lookupCachedTripCount(loop);
    ASSERT_TRUE(remembered.has_value()) << test.id;
    EXPECT_EQ(*remembered, test.trips) << test.id;
    EXPECT_FALSE(plain.lookupCachedTripCount(loop).has_value()) << test.id;
    // The remembered answer is the one given.
    cached.cacheTripCount(loop, 7);
    // The count 7 fits none of the loops, so getting it back shows that the cached engine answers
    // from memory and does not compute again. The plain engine has no memory and still gives the
    // real count.
    EXPECT_EQ(getStaticTripCount(cached, loop), 7) << test.id;
    EXPECT_EQ(getStaticTripCount(plain, loop), test.trips) << test.id;
  }
}

//===----------------------------------------------------------------------===//
// Scopes, loops and pipes
//===----------------------------------------------------------------------===//

constexpr llvm::StringLiteral kScopeModule = R"mlir(
  func.func @f(%c: i1, %x: index, %ub: index) {
    %c0 = arith.constant 0 : index
    %c1 = arith.constant 1 : index
    %a = arith.addi %x, %x {test.id = "before"} : index
    scf.if %c {
      %t = arith.addi %x, %x {test.id = "then"} : index
    } else {
      %e = arith.addi %x, %x {test.id = "else"} : index
    } {test.id = "if"}
    scf.parallel (%p) = (%c0) to (%ub) step (%c1) {
      %q = arith.addi %x, %x {test.id = "parallel"} : index
      scf.reduce
    }
    "test.region"() ({
      %r = arith.addi %x, %x {test.id = "foreign"} : index
      "test.terminator"() : () -> ()
    }) : () -> ()
    return {test.id = "return"}
  }
)mlir";

TEST_F(IntegerProofsTest, CommonBlocks) {
  parse(kScopeModule);
  Block *body = &function("f").getBody().front();
  Block *thenBlock = op("then")->getBlock();
  EXPECT_EQ(findCommonAncestorBlock(body, body), body);
  // A block inside an operation of `body` meets `body` at `body` itself: a block counts as its own
  // ancestor.
  EXPECT_EQ(findCommonAncestorBlock(body, thenBlock), body);
  // The two branches are separate blocks of one `scf.if`, so the nearest block that holds both is
  // the one around it.
  EXPECT_EQ(findCommonAncestorBlock(thenBlock, op("else")->getBlock()), body);
  // A null block on either side gives null and no fallback to the other block.
  EXPECT_EQ(findCommonAncestorBlock(nullptr, body), nullptr);
  EXPECT_EQ(findCommonAncestorBlock(thenBlock, body), body);
  EXPECT_EQ(findCommonAncestorBlock(body, nullptr), nullptr);
}

TEST_F(IntegerProofsTest, CommonSequentialScope) {
  parse(kScopeModule);
  Operation *f = function("f");
  Block *body = &function("f").getBody().front();
  // Operations in nested blocks are represented by the operation of the common block that contains
  // them. Both branches lie in the same `scf.if`, which is thus the earliest and the latest at
  // once.
  SequentialScope branches =
      findCommonSequentialScope(f, {op("then"), op("else")});
  EXPECT_EQ(branches.common, body);
  EXPECT_EQ(branches.earliest, op("if"));
  EXPECT_EQ(branches.latest, op("if"));

  // The operations are passed out of order, so earliest and latest must come from positions in the
  // block: `before`, then the `scf.if` that stands for `then`, then the return.
  SequentialScope ordered =
      findCommonSequentialScope(f, {op("return"), op("then"), op("before")});
  EXPECT_EQ(ordered.common, body);
  EXPECT_EQ(ordered.earliest, op("before"));
  EXPECT_EQ(ordered.latest, op("return"));

  // A failure leaves all three fields null, so a caller may test any of them.
  auto failed = [](const SequentialScope &scope) {
    return !scope.common && !scope.earliest && !scope.latest;
  };
  // With no operations there is nothing to enclose, which counts as a failure.
  EXPECT_TRUE(failed(findCommonSequentialScope(f, {})));
  // The iterations of an `scf.parallel` have no order among each other, so an operation inside one
  // has no place in a sequence.
  EXPECT_TRUE(failed(findCommonSequentialScope(f, {op("parallel")})));
  // Nothing is known about how an unregistered operation runs its region, so the walk outwards
  // stops there as well.
  EXPECT_TRUE(failed(findCommonSequentialScope(f, {op("foreign")})));
  // A scope that the walk never meets.
  EXPECT_TRUE(failed(findCommonSequentialScope(op("if"), {op("before")})));
}

// A guard holds on every non-final iteration if it follows from `iv + step < ub`. With bounds 0
// and 10 and step 4 the iterations are 0, 4 and 8: 4 and 8 are below 10, while 8 + 4 is not, so
// only the last one fails the test.
TEST_F(IntegerProofsTest, GuardsOfNonFinalIterations) {
  parse(R"mlir(
    func.func @f(%lb: index, %ub: index, %st: index, %x: i1) {
      %c1 = arith.constant 1 : index
      %true = arith.constant true
      scf.for %iv = %lb to %ub step %st {
        %next = arith.addi %iv, %st : index
        %more = arith.cmpi slt, %next, %ub {test.id = "more"} : index
        %either = arith.ori %x, %more {test.id = "either"} : i1
        %rem = arith.subi %ub, %iv : index
        %big = arith.cmpi sgt, %rem, %st : index
        %chunk = arith.select %big, %st, %rem {test.id = "chunk"} : index
        %end = arith.addi %iv, %chunk : index
        %lt = arith.cmpi slt, %end, %ub : index
        %sel = arith.select %x, %true, %lt {test.id = "select"} : i1
        %le = arith.cmpi sle, %next, %ub {test.id = "le"} : index
        %one = arith.addi %iv, %c1 : index
        %byone = arith.cmpi slt, %one, %ub {test.id = "byone"} : index
        %swapped = arith.addi %st, %iv : index
        %sw = arith.cmpi slt, %swapped, %ub {test.id = "swapped"} : index
      } {test.id = "loop"}
      return
    }
  )mlir");
  auto loop = cast<scf::ForOp>(op("loop"));
  for (StringRef id : {"more", "either", "select", "swapped"})
    EXPECT_TRUE(holdsOnEveryNonFinalIteration(value(id), loop, 0)) << id.str();
  // False means "not proved". The comparison `iv + st <= ub` also holds wherever the strict one
  // does, but it is not a form that is recognized, and `%byone` adds the constant 1 and not the
  // loop's step.
  for (StringRef id : {"le", "byone"})
    EXPECT_FALSE(holdsOnEveryNonFinalIteration(value(id), loop, 0)) << id.str();
  // The guard accepted above, asked beyond the depth bound, is no longer proved.
  EXPECT_FALSE(holdsOnEveryNonFinalIteration(value("more"), loop, 17));
  // The chunk is the smaller of the step and what remains. With bound 10 and step 4, at 4 the
  // remainder 6 gives a chunk of 4, and at 8 the remainder 2 gives 2. On a non-final iteration it
  // equals the step, which is why `%end` may replace `%next` in the select guard.
  EXPECT_TRUE(isLoopChunkExtent(value("chunk"), loop));
  // The step itself is the plain form of a chunk extent; the upper bound is not one.
  EXPECT_TRUE(isLoopChunkExtent(loop.getStep(), loop));
  EXPECT_FALSE(isLoopChunkExtent(loop.getUpperBound(), loop));
}

TEST_F(IntegerProofsTest, IfYieldedValues) {
  parse(R"mlir(
    func.func @f(%c: i1, %x: index, %y: index) {
      %r = scf.if %c -> (index) {
        scf.yield %x : index
      } else {
        scf.yield %y : index
      } {test.id = "if"}
      scf.if %c {
      } {test.id = "no_else"}
      return
    }
  )mlir");
  auto ifOp = cast<scf::IfOp>(op("if"));
  EXPECT_EQ(getIfYieldedValue(ifOp, true, 0), function("f").getArgument(1));
  EXPECT_EQ(getIfYieldedValue(ifOp, false, 0), function("f").getArgument(2));
  // The `scf.if` has a single result, so index 1 names nothing and gives a null Value.
  EXPECT_EQ(getIfYieldedValue(ifOp, true, 1), Value());
  // Asks for the else branch of an `scf.if` that has none. The answer is again a null Value, which
  // callers must check for.
  EXPECT_EQ(getIfYieldedValue(cast<scf::IfOp>(op("no_else")), false, 0),
            Value());
}

TEST_F(IntegerProofsTest, BufferLockPipes) {
  parse(R"mlir(
    func.func @f(%id: i64) {
      orvvec.get_buf mte2, %id, 0 {test.id = "vget"}
      orvvec.release_buf v, %id, 0 {test.id = "vrel"}
      orvcube.get_buf m, %id, 0 {test.id = "cget"}
      orvcube.release_buf fixpipe, %id, 0 {test.id = "crel"}
      return {test.id = "other"}
    }
  )mlir");
  // The first number follows the dialect of the operation, 0 for orvvec and 1 for orvcube, and the
  // second its pipe. Taking and releasing a buffer are treated alike.
  EXPECT_EQ(getBufferLockPipe(op("vget")), CoreEndpoint(0, 5));
  EXPECT_EQ(getBufferLockPipe(op("vrel")), CoreEndpoint(0, 2));
  EXPECT_EQ(getBufferLockPipe(op("cget")), CoreEndpoint(1, 3));
  EXPECT_EQ(getBufferLockPipe(op("crel")), CoreEndpoint(1, 11));
  // An operation that is no buffer lock, and a null pointer, both give no endpoint.
  EXPECT_EQ(getBufferLockPipe(op("other")), std::nullopt);
  EXPECT_EQ(getBufferLockPipe(nullptr), std::nullopt);
  CoreEndpoint endpoint(1, 11);
  // The packed form keeps the second number in the upper 32 bits and the first in the lower ones,
  // so the two cannot overlap and unpacking restores both.
  EXPECT_EQ(endpoint.getPacked(), (uint64_t(11) << 32) | 1);
  EXPECT_EQ(CoreEndpoint::fromPacked(endpoint.getPacked()), endpoint);
}

//===----------------------------------------------------------------------===//
// Modular recurrences
//===----------------------------------------------------------------------===//

constexpr llvm::StringLiteral kSlotModule = R"mlir(
  func.func @f(%n: index) {
    %c0 = arith.constant 0 : index
    %c1 = arith.constant 1 : index
    %c4 = arith.constant 4 : index
    scf.for %i = %c0 to %n step %c1 iter_args(%s = %c0) -> (index) {
      %s1 = arith.addi %s, %c1 : index
      %s2 = arith.remui %s1, %c4 {test.id = "next"} : index
      scf.yield %s2 : index
    } {test.id = "loop"}
    return
  }
)mlir";

TEST_F(IntegerProofsTest, SlotRecurrenceAndClosedForm) {
  parse(kSlotModule);
  auto loop = cast<scf::ForOp>(op("loop"));
  Value slot = loop.getRegionIterArgs()[0];
  IntegerEqualityEngine engine(/*rangeCacheEnabled=*/true);
  // One iteration turns the slot s into (s + 1) mod 4, which is read as an advance by 1 with
  // modulus 4.
  RecurrenceStep step =
      analyzeModularRecurrence(engine, value("next"), slot, loop, 0);
  EXPECT_TRUE(step.valid);
  EXPECT_EQ(step.offset, 1);
  EXPECT_EQ(step.modulus, 4);
  EXPECT_FALSE(step.conditional);
  EXPECT_FALSE(
      analyzeModularRecurrence(engine, value("next"), slot, loop, 49).valid);

  IterationFacts facts;
  // Fixes the loop at iteration 5, which makes the phase a plain number.
  facts[loop] = 5;
  ClosedFormPhase atFive =
      computeClosedFormPhase(engine, slot, 4, facts, 0, {});
  // The slot starts at 0 and has advanced five times when iteration 5 begins, so its phase is 5
  // mod 4 = 1. With the iteration known, no symbolic term remains.
  EXPECT_TRUE(atFive.modeled);
  EXPECT_EQ(atFive.phase, 1);
  EXPECT_TRUE(atFive.terms.empty());

  // One iteration back: four advances.
  Operation *snapshot[] = {loop};
  ClosedFormPhase older =
      computeClosedFormPhase(engine, slot, 4, facts, 0, snapshot);
  // Listing the loop as a snapshot loop asks for the value one iteration earlier: 5 - 1 = 4
  // advances, and 4 mod 4 = 0.
  EXPECT_TRUE(older.modeled);
  EXPECT_EQ(older.phase, 0);

  // Without a fact: a symbolic term for the iterations completed, lowered by
  // the snapshot's iteration.
  ClosedFormPhase symbolic =
      computeClosedFormPhase(engine, slot, 4, IterationFacts(), 0, snapshot);
  EXPECT_TRUE(symbolic.modeled);
  // For an unknown iteration k the phase one iteration back is k - 1. The constant -1 is kept in
  // the range 0..3 and becomes 3, and k remains as the single term.
  EXPECT_EQ(symbolic.phase, 3);
  ASSERT_EQ(symbolic.terms.size(), 1u);
  // The loop is identified by its induction variable, so terms of different loops stay apart.
  EXPECT_EQ(symbolic.terms[0].key, loop.getInductionVar());
  EXPECT_EQ(symbolic.terms[0].kind, PhaseTermKind::CompletedIterations);
  EXPECT_EQ(symbolic.terms[0].coefficient, 1);

  // A loop listed twice is not modeled.
  Operation *twice[] = {loop, loop};
  EXPECT_FALSE(
      computeClosedFormPhase(engine, slot, 4, facts, 0, twice).modeled);

  // The same selector now and one iteration back always differs.
  EXPECT_TRUE(proveDistinctRecurrencePhases(engine, slot, slot, 4, true,
                                            IterationFacts(), snapshot)
                  .proved);
  // Only the boolean differs from the question before. With it the phases k and k - 1 are
  // compared, which differ by 1 and so can never agree modulo 4; without it nothing is proved for
  // the same slot.
  EXPECT_FALSE(proveDistinctRecurrencePhases(engine, slot, slot, 4, false,
                                             IterationFacts(), snapshot)
                   .proved);
}

// A body that advances its slot once per use, `count` times an iteration
// (a Channel cursor taken by `count` pairs): the step and the closed form
// do not depend on how many advances there are.
std::string advancingSlotModule(unsigned count) {
  // Builds the loop as text: each advance adds 1 to the previous value and takes the remainder by
  // 4. For a count of 2 that gives `%a0`, `%r0`, `%a1`, `%r1`, and `%r1` is yielded.
  std::string text = R"mlir(
  func.func @f(%n: index) {
    %c0 = arith.constant 0 : index
    %c1 = arith.constant 1 : index
    %c4 = arith.constant 4 : index
    scf.for %i = %c0 to %n step %c1 iter_args(%s = %c0) -> (index) {
)mlir";
  std::string previous = "%s";
  for (unsigned k = 0; k < count; ++k) {
    std::string sum = "%a" + std::to_string(k);
    std::string next = "%r" + std::to_string(k);
    text += "      " + sum + " = arith.addi " + previous + ", %c1 : index\n";
    // Only the last remainder is marked as `next`, so the id names the value that the loop yields.
    // The count must be at least 1 for it to exist.
    text += "      " + next + " = arith.remui " + sum + ", %c4" +
            (k + 1 == count ? " {test.id = \"next\"}" : "") + " : index\n";
    previous = next;
  }
  text += "      scf.yield " + previous + R"mlir( : index
    } {test.id = "loop"}
    return
  }
)mlir";
  return text;
}

TEST_F(IntegerProofsTest, LongRunsOfAdvancesKeepTheirClosedForm) {
  // The lengths lie on both sides of 49, the depth at which the recurrence analysis gave up above,
  // and go far beyond it. A walk that spent one level of depth per advance would fail on the
  // longer ones.
  for (unsigned count : {47u, 49u, 65u, 301u}) {
    SCOPED_TRACE(count);
    // Each round replaces the module, so the loop, the slot and the engine with its remembered
    // values are taken afresh.
    parse(advancingSlotModule(count));
    auto loop = cast<scf::ForOp>(op("loop"));
    Value slot = loop.getRegionIterArgs()[0];
    IntegerEqualityEngine engine(/*rangeCacheEnabled=*/true);
    RecurrenceStep step =
        analyzeModularRecurrence(engine, value("next"), slot, loop, 0);
    EXPECT_TRUE(step.valid);
    // The advances add up modulo 4: 47 gives 3, and 49, 65 and 301 each give 1.
    EXPECT_EQ(step.offset, int64_t(count % 4));
    EXPECT_EQ(step.modulus, 4);
    // At iteration 5 the slot holds 5 * count, the last use count more.
    IterationFacts facts;
    facts[loop] = 5;
    ClosedFormPhase last =
        computeClosedFormPhase(engine, value("next"), 4, facts, 0, {});
    EXPECT_TRUE(last.modeled);
    EXPECT_TRUE(last.terms.empty());
    // Five full iterations and then the advances of the current one make 6 * count in total. For
    // 47 that is 282, and 282 mod 4 = 2.
    EXPECT_EQ(last.phase, int64_t(6 * count % 4));
  }
}

// A slot advanced three times per outer iteration by an inner loop that
// starts from the outer slot, and a sibling loop around neither.
constexpr llvm::StringLiteral kNestedSlotModule = R"mlir(
  func.func @f(%n: index) {
    %c0 = arith.constant 0 : index
    %c1 = arith.constant 1 : index
    %c3 = arith.constant 3 : index
    %c4 = arith.constant 4 : index
    %r = scf.for %j = %c0 to %n step %c1 iter_args(%t = %c0) -> (index) {
      %u = scf.for %i = %c0 to %c3 step %c1 iter_args(%s = %t) -> (index) {
        %s1 = arith.addi %s, %c1 : index
        %s2 = arith.remui %s1, %c4 {test.id = "next"} : index
        scf.yield %s2 : index
      } {test.id = "inner"}
      scf.yield %u : index
    } {test.id = "outer"}
    scf.for %k = %c0 to %n step %c1 {
    } {test.id = "other"}
    return
  }
)mlir";

// Compares terms by position, so two forms with the same terms in another order count as
// different. The sizes are compared first because `zip` stops at the shorter list.
bool sameClosedForm(const ClosedFormPhase &a, const ClosedFormPhase &b) {
  if (a.modeled != b.modeled || a.phase != b.phase ||
      a.terms.size() != b.terms.size())
    return false;
  for (auto [x, y] : llvm::zip(a.terms, b.terms))
    if (x.key != y.key || x.kind != y.kind || x.coefficient != y.coefficient)
      return false;
  return true;
}

// The remembered closed forms are keyed by everything the answer reads: for
// each ingredient, two questions that differ only in it have different
// answers, and an engine asked both in turn gives each its own answer.
TEST_F(IntegerProofsTest, RememberedClosedFormsKeepEveryIngredientApart) {
  parse(kNestedSlotModule);
  Operation *inner = op("inner");
  Operation *outer = op("outer");
  Operation *other = op("other");
  Value slot = cast<scf::ForOp>(inner).getRegionIterArgs()[0];
  Value next = value("next");
  // Bundles the arguments that `computeClosedFormPhase` takes besides the engine, so that two
  // questions can differ in exactly one of them.
  struct Question {
    Value v;
    int64_t n;
    IterationFacts facts;
    unsigned depth;
    SmallVector<Operation *, 1> snapshot;
  };
  // Outer iteration 1 and inner iteration 2 give 3 * 1 + 2 = 5 advances, phase 1. `atThree` gives
  // 6 and phase 2, `outerTwo` gives 8 and phase 0. `withOther` adds a fact about a loop that does
  // not contain the slot.
  IterationFacts atTwo{{outer, 1}, {inner, 2}};
  IterationFacts atThree{{outer, 1}, {inner, 3}};
  IterationFacts outerTwo{{outer, 2}, {inner, 2}};
  IterationFacts withOther{{outer, 1}, {inner, 2}, {other, 7}};
  struct Case {
    const char *ingredient;
    Question first, second;
    /// Whether the second question must be answered from the memo.
    bool remembered;
  };
  Case cases[] = {
      {"value", {slot, 4, atTwo, 0, {}}, {next, 4, atTwo, 0, {}}, false},
      {"modulus", {slot, 4, atTwo, 0, {}}, {slot, 2, atTwo, 0, {}}, false},
      {"depth", {slot, 4, atTwo, 0, {}}, {slot, 4, atTwo, 65, {}}, false},
      {"fact of the loop", {slot, 4, atTwo, 0, {}},
       {slot, 4, atThree, 0, {}}, false},
      {"fact of an outer loop", {slot, 4, atTwo, 0, {}},
       {slot, 4, outerTwo, 0, {}}, false},
      {"snapshot loops", {slot, 4, atTwo, 0, {}},
       {slot, 4, atTwo, 0, {inner}}, false},
      {"fact of a loop around neither", {slot, 4, atTwo, 0, {}},
       {slot, 4, withOther, 0, {}}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.ingredient);
    auto ask = [](IntegerEqualityEngine &engine, const Question &q) {
      return computeClosedFormPhase(engine, q.v, q.n, q.facts, q.depth,
                                    q.snapshot);
    };
    // An engine without the cache gives the reference answers. That it remembers nothing is
    // checked, so the reference cannot come from a memo itself.
    IntegerEqualityEngine plain;
    ClosedFormPhase expectedFirst = ask(plain, c.first);
    ClosedFormPhase expectedSecond = ask(plain, c.second);
    EXPECT_EQ(countRememberedClosedForms(plain), 0u);
    // Only a question whose answer differs can catch a missing ingredient.
    EXPECT_EQ(sameClosedForm(expectedFirst, expectedSecond), c.remembered);

    // A new engine for each case, so that the entries counted below come from these two questions
    // alone.
    IntegerEqualityEngine engine(/*rangeCacheEnabled=*/true);
    EXPECT_TRUE(sameClosedForm(ask(engine, c.first), expectedFirst));
    EXPECT_EQ(countRememberedClosedForms(engine), 1u);
    EXPECT_TRUE(sameClosedForm(ask(engine, c.second), expectedSecond));
    // A question that differs in something the answer reads must get an entry of its own. The fact
    // about the unrelated loop must not, or the memo would miss whenever a caller knows more than
    // is needed.
    EXPECT_EQ(countRememberedClosedForms(engine), c.remembered ? 1u : 2u);
    // Asked again, both come from the memo.
    EXPECT_TRUE(sameClosedForm(ask(engine, c.first), expectedFirst));
    EXPECT_TRUE(sameClosedForm(ask(engine, c.second), expectedSecond));
    // Repeating both questions adds no entry, so they were found and not computed and stored
    // again.
    EXPECT_EQ(countRememberedClosedForms(engine), c.remembered ? 1u : 2u);
  }
  // The nested slot's closed forms themselves: three advances per outer
  // iteration, one per inner iteration.
  IntegerEqualityEngine engine(/*rangeCacheEnabled=*/true);
  // Three advances for the one outer iteration completed plus two inner ones make 5, phase 1. With
  // two outer iterations completed there are 8, phase 0.
  EXPECT_EQ(computeClosedFormPhase(engine, slot, 4, atTwo, 0, {}).phase, 1);
  EXPECT_EQ(computeClosedFormPhase(engine, slot, 4, outerTwo, 0, {}).phase, 0);
}

// Every value of a run of advances is answered from the runs remembered
// before it, whatever the order of the questions, and a run walked at one
// depth does not answer at another (where the domain proofs run out).
TEST_F(IntegerProofsTest, RememberedRunsOfAdvancesAnswerEveryValueOfTheRun) {
  constexpr unsigned kCount = 9;
  parse(advancingSlotModule(kCount));
  auto loop = cast<scf::ForOp>(op("loop"));
  SmallVector<Value> run;
  // The remainders are visited in the order of the block, so `run[k]` is the value after the
  // advance number k + 1 of an iteration.
  loop.getBody()->walk([&](arith::RemUIOp rem) { run.push_back(rem); });
  ASSERT_EQ(run.size(), kCount);
  IterationFacts facts;
  facts[loop] = 5;
  SmallVector<unsigned> forward, backward, outward;
  for (unsigned k = 0; k < kCount; ++k) {
    forward.push_back(k);
    backward.push_back(kCount - 1 - k);
    // Starts in the middle and alternates outwards: for nine values the order is 4, 5, 3, 6, 2, 7,
    // 1, 8, 0. Each new value then borders on ones already answered, first on one side and then on
    // the other.
    outward.push_back((kCount / 2 + (k % 2 ? k / 2 + 1 : kCount - k / 2)) %
                      kCount);
  }
  for (ArrayRef<unsigned> order : {forward, backward, outward}) {
    IntegerEqualityEngine plain;
    // Created anew for each order, so that the remembering engine starts empty and the order of
    // the questions is what fills it.
    IntegerEqualityEngine engine(/*rangeCacheEnabled=*/true);
    // Depth 0 is asked again after 49, so that answers cut off by the depth bound would be noticed
    // if they replaced the good ones.
    for (unsigned depth : {0u, 49u, 0u}) {
      for (unsigned k : order) {
        SCOPED_TRACE(testing::Message() << "value " << k << " depth " << depth);
        ClosedFormPhase expected =
            computeClosedFormPhase(plain, run[k], 4, facts, depth, {});
        EXPECT_TRUE(sameClosedForm(
            computeClosedFormPhase(engine, run[k], 4, facts, depth, {}),
            expected));
        // At iteration 5 the k-th use has advanced 5 * kCount + k + 1 times.
        EXPECT_EQ(expected.modeled && expected.terms.empty(), depth == 0);
        // Five full iterations of nine advances make 45, and the value k comes after k + 1 more.
        // For k = 0 that is 46 and for k = 8 it is 54; both leave 2 modulo 4.
        if (depth == 0)
          EXPECT_EQ(expected.phase, int64_t((5 * kCount + k + 1) % 4));
      }
    }
  }
}

TEST_F(IntegerProofsTest, OpaqueValuesInsideSnapshotLoopsAreNotModeled) {
  parse(R"mlir(
    func.func @f(%n: index, %x: index) {
      %c0 = arith.constant 0 : index
      %c1 = arith.constant 1 : index
      scf.for %i = %c0 to %n step %c1 {
        %v = arith.addi %x, %i {test.id = "inside"} : index
      } {test.id = "loop"}
      return
    }
  )mlir");
  IntegerEqualityEngine engine;
  Operation *snapshot[] = {op("loop")};
  ClosedFormPhase inside = computeClosedFormPhase(
      engine, value("inside"), 4, IterationFacts(), 0, snapshot);
  // `%v` depends on the induction variable, so its value one iteration earlier is another one. It
  // is reported as an opaque term, and the form is marked as not modeled so that nothing is
  // concluded from it.
  EXPECT_FALSE(inside.modeled);
  ASSERT_EQ(inside.terms.size(), 1u);
  EXPECT_EQ(inside.terms[0].kind, PhaseTermKind::Opaque);
  Value x = function("f").getArgument(1);
  // `%x` is just as opaque, but it is defined outside the loop and has the same value in each
  // iteration, so it may stand in a modeled form.
  EXPECT_TRUE(
      computeClosedFormPhase(engine, x, 4, IterationFacts(), 0, snapshot)
          .modeled);
  // A modulus of 0 has no residues, so it is refused before anything is said about the value.
  EXPECT_FALSE(
      computeClosedFormPhase(engine, x, 0, IterationFacts(), 0, {}).modeled);
}

TEST_F(IntegerProofsTest, ProofContextStartsEmpty) {
  parse(kSlotModule);
  // Declared before the context, which keeps its address: the engines return this same pointer, so
  // the table has to outlive them.
  LaunchBoundsTable table(*module);
  SyncProofContext context(&table);
  EXPECT_TRUE(context.firstEngine.isRangeCacheEnabled());
  EXPECT_TRUE(context.secondEngine.isRangeCacheEnabled());
  EXPECT_TRUE(context.walkEngine.isRangeCacheEnabled());
  EXPECT_EQ(context.firstEngine.getLaunchBounds(), &table);
  // The lock model has engines of its own, and they must see the same launch bounds, or the two
  // sides could reach different proofs for one function.
  EXPECT_EQ(context.lockModel.firstEngine.getLaunchBounds(), &table);
  // The flags start out false and the containers empty, so nothing holds until an analysis has
  // filled it in.
  EXPECT_FALSE(context.declarationMode);
  EXPECT_FALSE(context.mutexBracketsValid);
  EXPECT_FALSE(context.lockModel.valid);
  EXPECT_TRUE(context.lockModel.lockScopes.empty());
  EXPECT_TRUE(context.snapshotLoops.empty());
  // Proofs run on the context and on its lock model alike.
  Value next = value("next");
  // The same value is compared with itself and no snapshot loop is set, so both sides have the
  // same phase and a proof that they differ would be wrong.
  EXPECT_FALSE(proveDistinctSelectionPhases(context, next, next, 4).proved);
  EXPECT_FALSE(
      proveDistinctSelectionPhases(context.lockModel, next, next, 4).proved);
}

} // namespace
