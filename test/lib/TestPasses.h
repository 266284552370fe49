//===- TestPasses.h - test-only passes of velkir-opt ------------*- C++ -*-===//
//
// Passes that exist only to make internal answers visible to lit tests.
// They are registered by velkir-opt alone, never by the library.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_TEST_LIB_TESTPASSES_H
#define TOLVERNDSL_TEST_LIB_TESTPASSES_H

namespace mlir {
namespace velkir {
namespace test {

// Gathers the registration hooks of the test passes behind one inline function, so a tool makes a
// single call. The hooks are only declared here, so whatever calls `registerTestPasses` must link
// the definitions of them all. A new hook needs both a declaration and a call below; with the
// declaration alone its passes stay unknown to the tool.
void registerTestVelkirOpModelsPass();
void registerTestAddressProvenancePasses();
void registerTestIntegerProofPasses();
void registerTestTypedAddressPass();
void registerTestViewResolverPass();
void registerTestTargetSyncPasses();
void registerTestCoreClassificationPass();
void registerTestLayoutInferencePass();
void registerTestCompletionProofPasses();
void registerTestCoverageProverPass();
void registerTestBufferCoveragePass();
void registerTestControlPredicatesPass();
void registerTestCrossCoreHandoffsPass();
void registerTestCrossCorePlanPass();
void registerTestCrossCoreProofsPass();
void registerTestCrossCoreSyncPass();
void registerTestCrossCoreCounterModelPass();
void registerTestSyncPhasesPass();
void registerTestKernelLoweringPasses();
void registerTestAutoSyncResourcesPass();
void registerTestUbPoolBoundsPass();

/// Registers every test pass.
inline void registerTestPasses() {
  // `PassRegistration` enters a pass into MLIR's global registry under its argument string, so
  // these calls must run before the tool parses pass names from its command line.
  registerTestVelkirOpModelsPass();
  registerTestAddressProvenancePasses();
  registerTestIntegerProofPasses();
  registerTestTypedAddressPass();
  registerTestViewResolverPass();
  // One hook can register several passes: this one adds the capture, event and verify passes.
  registerTestTargetSyncPasses();
  registerTestCoreClassificationPass();
  registerTestLayoutInferencePass();
  registerTestCompletionProofPasses();
  registerTestCoverageProverPass();
  registerTestBufferCoveragePass();
  registerTestControlPredicatesPass();
  registerTestCrossCoreHandoffsPass();
  registerTestCrossCorePlanPass();
  registerTestCrossCoreProofsPass();
  registerTestCrossCoreSyncPass();
  registerTestCrossCoreCounterModelPass();
  registerTestSyncPhasesPass();
  registerTestKernelLoweringPasses();
  registerTestAutoSyncResourcesPass();
  // Registers a pass that expects a lowered module, because it translates the module to text
  // first.
  registerTestUbPoolBoundsPass();
}

} // namespace test
} // namespace velkir
} // namespace mlir

#endif // TOLVERNDSL_TEST_LIB_TESTPASSES_H
