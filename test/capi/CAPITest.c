/*===- CAPITest.c - the C API through the shared library ------------------===*\
|*                                                                            *|
|* A plain C program that uses only capi/Velkir.h, the MLIR C API headers and *|
|* libTOLVERNDSLPythonCAPI. Each group of checks runs in its own process      *|
|* (the first argument names it), so that "before registration" really sees  *|
|* a process in which nothing has been registered.                            *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#include "CAPITestSupport.h"

#include "mlir-c/BuiltinAttributes.h"
#include "mlir-c/BuiltinTypes.h"
#include "mlir-c/IR.h"
#include "mlir-c/Pass.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static MlirType parseType(MlirContext ctx, const char *text) {
  return mlirTypeParseGet(ctx, mlirStringRefCreateFromCString(text));
}

static int typePrintsAs(MlirType type, const char *expected) {
  Text text = {NULL, 0, 0};
  mlirTypePrint(type, appendText, &text);
  int same = strcmp(textString(&text), expected) == 0;
  if (!same)
    fprintf(stderr, "type prints as '%s', expected '%s'\n", textString(&text),
            expected);
  clearText(&text);
  return same;
}

static MlirModule parseModule(MlirContext ctx, const char *text) {
  return mlirModuleCreateParse(ctx, mlirStringRefCreateFromCString(text));
}

static int pipelineParses(MlirContext ctx, const char *pipeline) {
  MlirPassManager pm = mlirPassManagerCreate(ctx);
  Text errors = {NULL, 0, 0};
  MlirLogicalResult result = mlirParsePassPipeline(
      mlirPassManagerGetAsOpPassManager(pm),
      mlirStringRefCreateFromCString(pipeline), appendText, &errors);
  mlirPassManagerDestroy(pm);
  clearText(&errors);
  return mlirLogicalResultIsSuccess(result);
}

static const char *kernelPath = NULL;

/* What velkirRunPassManagerNamingFailure reported. */
typedef struct {
  Text pass;
  MlirOperation operation;
  int calls;
} FailedPass;

static void recordFailedPass(MlirStringRef pass, MlirOperation operation,
                             void *userData) {
  FailedPass *failed = (FailedPass *)userData;
  appendText(pass, &failed->pass);
  failed->operation = operation;
  ++failed->calls;
}

/*===--- Registration -----------------------------------------------------===*/

static const char *const systemNamespaces[] = {
    "velkir", "orvvec", "orvcube", "orvscalar", "orvsimt",
    "arith",  "func",   "scf",     "memref",    "index"};

/* The passes and where they run; each must parse once registered. */
static const char *const registeredPipelines[] = {
    /* The system's passes, at their anchors. */
    "builtin.module(func.func(velkir-plan-onchip-memory))",
    "builtin.module(func.func(velkir-normalize-channel-state))",
    "builtin.module(func.func(velkir-normalize-channel-state"
    "{auto-buffer-sync=false}))",
    "builtin.module(func.func(velkir-refresh-vf-effects))",
    "builtin.module(velkir-form-vf-regions)",
    "builtin.module(func.func(velkir-form-vf-regions))",
    "builtin.module(convert-velkir-to-orv)",
    "builtin.module(func.func(velkir-expand-buffer-accesses))",
    "builtin.module(func.func(velkir-allocate-buffer-ids))",
    "builtin.module(velkir-allocate-local-events)",
    "builtin.module(func.func(velkir-allocate-sync-ids))",
    "builtin.module(velkir-verify-target-buffer-sync)",
    "builtin.module(split-mix-kernel)",
    "builtin.module(velkir-insert-debug-orv-sync)",
    "builtin.module(velkir-insert-debug-orv-sync{pipe-sync=false "
    "vf-sync=true})",
    "builtin.module(func.func(velkir-auto-buffer-sync))",
    "builtin.module(func.func(velkir-auto-buffer-sync{logical-only=true "
    "verify-initialization=false optimize-read-sharing=false}))",
    "builtin.module(convert-velkir-host-ops)",
    "builtin.module(decompose-mem-copy)",
    "builtin.module(func.func(decompose-mem-copy))",
    "builtin.module(func.func(velkir-eliminate-buffer-sync))",
    "builtin.module(func.func(velkir-infer-layout))",
    "builtin.module(velkir-intra-block-sync{match-manual=true})",
    "builtin.module(func.func(velkir-lower-ub-copy))",
    "builtin.module(func.func(velkir-normalize-reinterpret))",
    "builtin.module(func.func(velkir-optimize-buffer-sync))",
    "builtin.module(orvcube-plan-state)",
    "builtin.module(velkir-simplify-layout)",
    "builtin.module(func.func(velkir-validate-formatted-gm-uses))",
    "builtin.module(func.func(velkir-verify-buffer-sync))",
    "builtin.module(orvvec-legalize-two-address)",
    /* The 20 standard passes. */
    "builtin.module(canonicalize, cse)",
    "builtin.module(composite-fixed-point-pass)",
    "builtin.module(control-flow-sink, generate-runtime-verification)",
    "builtin.module(inline, snapshot-op-locations)",
    "builtin.module(loop-invariant-code-motion, "
    "loop-invariant-subset-hoisting)",
    "builtin.module(mem2reg, print-ir, print-op-stats, remove-dead-values)",
    "builtin.module(sccp, sroa, strip-debuginfo, symbol-dce)",
    "builtin.module(symbol-privatize, topological-sort, view-op-graph)",
};

static const char *const rejectedPipelines[] = {
    "builtin.module(func.func(velkir-auto-buffer-sync{bogus=1}))",
    "builtin.module(func.func(velkir-normalize-channel-state{bogus=1}))",
    "builtin.module(orvvec-legalize-two-address{bogus=1})",
    /* Anchored on the wrong operation. */
    "builtin.module(func.func(orvcube-plan-state))",
    "builtin.module(func.func(convert-velkir-to-orv))",
    "builtin.module(velkir-normalize-channel-state)",
    "builtin.module(func.func(velkir-verify-target-buffer-sync))",
    "builtin.module(func.func(split-mix-kernel))",
    "builtin.module(velkir-no-such-pass)",
};

static void testBeforeRegistration(void) {
  MlirContext ctx = createContext();
  CHECK(!pipelineParses(ctx, "builtin.module(velkir-allocate-local-events)"));
  CHECK(!pipelineParses(ctx, "builtin.module(orvvec-legalize-two-address)"));
  CHECK(!pipelineParses(ctx,
                        "builtin.module(func.func(velkir-auto-buffer-sync))"));
  CHECK(!pipelineParses(ctx, "builtin.module(canonicalize)"));
  CHECK(!pipelineParses(ctx, "builtin.module(func.func(velkir-normalize-"
                             "channel-state{auto-buffer-sync=false}))"));
  mlirContextDestroy(ctx);
}

static void testRegistration(void) {
  MlirContext ctx = createContext();
  /* The registry holds the ten beside builtin, and all ten load. */
  MlirContext bare = mlirContextCreate();
  CHECK(mlirContextGetNumRegisteredDialects(ctx) ==
        mlirContextGetNumRegisteredDialects(bare) + 10);
  mlirContextDestroy(bare);
  for (size_t i = 0; i < sizeof(systemNamespaces) / sizeof(*systemNamespaces);
       ++i) {
    MlirDialect dialect = mlirContextGetOrLoadDialect(
        ctx, mlirStringRefCreateFromCString(systemNamespaces[i]));
    CHECK(!mlirDialectIsNull(dialect));
  }

  char *kernel = readFile(kernelPath);
  CHECK(kernel != NULL);
  if (kernel) {
    MlirModule module = parseModule(ctx, kernel);
    CHECK(!mlirModuleIsNull(module));
    if (!mlirModuleIsNull(module)) {
      CHECK(mlirOperationVerify(mlirModuleGetOperation(module)));
      mlirModuleDestroy(module);
    }
    free(kernel);
  }

  velkirRegisterAllPasses();
  velkirRegisterAllPasses();
  for (size_t i = 0;
       i < sizeof(registeredPipelines) / sizeof(*registeredPipelines); ++i) {
    if (!pipelineParses(ctx, registeredPipelines[i])) {
      fprintf(stderr, "does not parse: %s\n", registeredPipelines[i]);
      ++failures;
    }
  }
  for (size_t i = 0; i < sizeof(rejectedPipelines) / sizeof(*rejectedPipelines);
       ++i) {
    if (pipelineParses(ctx, rejectedPipelines[i])) {
      fprintf(stderr, "parses: %s\n", rejectedPipelines[i]);
      ++failures;
    }
  }

  /* A standard pipeline runs. */
  MlirModule module = parseModule(ctx, "module {}");
  MlirPassManager pm = mlirPassManagerCreate(ctx);
  Text errors = {NULL, 0, 0};
  CHECK(mlirLogicalResultIsSuccess(mlirParsePassPipeline(
      mlirPassManagerGetAsOpPassManager(pm),
      mlirStringRefCreateFromCString("builtin.module(canonicalize, cse)"),
      appendText, &errors)));
  CHECK(mlirLogicalResultIsSuccess(
      mlirPassManagerRunOnOp(pm, mlirModuleGetOperation(module))));
  mlirPassManagerDestroy(pm);

  /* A system pass runs; one that rejects its input says why. */
  mlirModuleDestroy(module);
  module = parseModule(ctx, "func.func @f() attributes "
                            "{velkir.cube_state_mode = 2 : i64} {\n"
                            "  return\n"
                            "}\n");
  CHECK(!mlirModuleIsNull(module));
  clearText(&diagnostics);
  pm = mlirPassManagerCreate(ctx);
  CHECK(mlirLogicalResultIsSuccess(mlirParsePassPipeline(
      mlirPassManagerGetAsOpPassManager(pm),
      mlirStringRefCreateFromCString(
          "builtin.module(orvvec-legalize-two-address)"),
      appendText, &errors)));
  CHECK(mlirLogicalResultIsSuccess(
      mlirPassManagerRunOnOp(pm, mlirModuleGetOperation(module))));
  mlirPassManagerDestroy(pm);
  pm = mlirPassManagerCreate(ctx);
  CHECK(mlirLogicalResultIsSuccess(mlirParsePassPipeline(
      mlirPassManagerGetAsOpPassManager(pm),
      mlirStringRefCreateFromCString("builtin.module(orvcube-plan-state)"),
      appendText, &errors)));
  CHECK(mlirLogicalResultIsFailure(
      mlirPassManagerRunOnOp(pm, mlirModuleGetOperation(module))));
  CHECK(diagnosed("'func.func' op has invalid velkir.cube_state_mode"));
  /* The same run names the pass that failed and the operation it failed
     on; it needs a pass manager, an operation and a callback. */
  FailedPass failed = {{NULL, 0, 0}, {NULL}, 0};
  CHECK(mlirLogicalResultIsFailure(velkirRunPassManagerNamingFailure(
      pm, mlirModuleGetOperation(module), recordFailedPass, &failed)));
  CHECK(failed.calls == 1);
  CHECK(strcmp(textString(&failed.pass), "orvcube-plan-state") == 0);
  CHECK(mlirOperationEqual(failed.operation, mlirModuleGetOperation(module)));
  CHECK(mlirLogicalResultIsFailure(velkirRunPassManagerNamingFailure(
      pm, mlirModuleGetOperation(module), NULL, &failed)));
  CHECK(mlirLogicalResultIsFailure(velkirRunPassManagerNamingFailure(
      (MlirPassManager){NULL}, mlirModuleGetOperation(module),
      recordFailedPass, &failed)));
  CHECK(failed.calls == 1);
  clearText(&failed.pass);
  mlirPassManagerDestroy(pm);
  clearText(&errors);
  mlirModuleDestroy(module);
  mlirContextDestroy(ctx);
}

static void testDialectHandle(void) {
  MlirDialectHandle handle = mlirGetDialectHandle__velkir__();
  MlirStringRef ns = mlirDialectHandleGetNamespace(handle);
  CHECK(ns.length == 6 && memcmp(ns.data, "velkir", 6) == 0);
  CHECK(mlirGetDialectHandle__velkir__().ptr == handle.ptr);

  MlirContext ctx = mlirContextCreate();
  MlirDialect first = mlirDialectHandleLoadDialect(handle, ctx);
  MlirDialect second = mlirDialectHandleLoadDialect(handle, ctx);
  CHECK(!mlirDialectIsNull(first));
  CHECK(mlirDialectEqual(first, second));
  mlirContextDestroy(ctx);

  /* A registry filled only through the handle has velkir and no other
   * dialect of the system. */
  MlirDialectRegistry registry = mlirDialectRegistryCreate();
  mlirDialectHandleInsertDialect(handle, registry);
  ctx = mlirContextCreateWithRegistry(registry, false);
  mlirDialectRegistryDestroy(registry);
  MlirContext bare = mlirContextCreate();
  CHECK(mlirContextGetNumRegisteredDialects(ctx) ==
        mlirContextGetNumRegisteredDialects(bare) + 1);
  mlirContextDestroy(bare);
  /* (Checked before velkir loads: loading it loads its dependent dialect
   * orvvec too, which is loading, not registration.) */
  for (size_t i = 1; i < 5; ++i)
    CHECK(mlirDialectIsNull(mlirContextGetOrLoadDialect(
        ctx, mlirStringRefCreateFromCString(systemNamespaces[i]))));
  CHECK(!mlirDialectIsNull(mlirContextGetOrLoadDialect(
      ctx, mlirStringRefCreateFromCString("velkir"))));
  mlirContextDestroy(ctx);
}

/*===--- Translation ------------------------------------------------------===*/

static void testTranslation(void) {
  MlirContext ctx = createContext();
  Text out = {NULL, 0, 0};

  MlirModule empty = parseModule(ctx, "module {}");
  MlirOperation emptyOp = mlirModuleGetOperation(empty);
  clearText(&out);
  CHECK(!velkirTranslateToOrvaneC(emptyOp, NULL, &out));
  CHECK(out.calls == 0);
  MlirOperation none = {NULL};
  CHECK(!velkirTranslateToOrvaneC(none, appendText, &out));
  CHECK(out.calls == 0);

  /* The whole text, in one call: it starts with the first include, ends
   * with the last line of the module text, and holds no NUL. */
  Text whole = {NULL, 0, 0};
  clearText(&diagnostics);
  CHECK(velkirTranslateToOrvaneC(emptyOp, appendText, &whole));
  CHECK(whole.calls == 1);
  CHECK(whole.text != NULL);
  if (whole.text) {
    const char *firstLine = "#include \"c_api/orv_simd.h\"\n";
    const char *lastLine =
        "#endif // defined(__NPU_ARCH__) && (__NPU_ARCH__ == 3510)\n";
    size_t lastLength = strlen(lastLine);
    CHECK(strncmp(whole.text, firstLine, strlen(firstLine)) == 0);
    CHECK(strlen(whole.text) == whole.length);
    CHECK(whole.length > 16384);
    CHECK(whole.length >= lastLength &&
          strcmp(whole.text + whole.length - lastLength, lastLine) == 0);
  }
  clearText(&whole);
  CHECK(diagnostics.length == 0);

  /* An operation that is not a module: false, no diagnostic. */
  MlirModule withFunc =
      parseModule(ctx, "func.func @f(%a: i32) -> i32 { return %a : i32 }");
  clearText(&out);
  clearText(&diagnostics);
  CHECK(!velkirTranslateToOrvaneC(findSymbol(withFunc, "f"), appendText, &out));
  CHECK(out.calls == 0);
  CHECK(diagnostics.length == 0);

  /* A failed translation never hands out text. */
  MlirModule leftover =
      parseModule(ctx, "func.func @k(%a: i64) -> i64 {\n"
                       "  %p = velkir.assume_positive %a : i64\n"
                       "  return %p : i64\n"
                       "}");
  CHECK(!mlirModuleIsNull(leftover));
  clearText(&out);
  clearText(&diagnostics);
  CHECK(!velkirTranslateToOrvaneC(mlirModuleGetOperation(leftover), appendText,
                                  &out));
  CHECK(out.calls == 0);
  CHECK(diagnosed("'velkir.assume_positive' op must be eliminated after data "
                  "lowering and before OrvaneC translation"));

  clearText(&out);
  mlirModuleDestroy(leftover);
  mlirModuleDestroy(withFunc);
  mlirModuleDestroy(empty);
  mlirContextDestroy(ctx);
}

/*===--- Synchronization snapshot -----------------------------------------===*/

/* Whether the printed `op` holds `needle`. */
static int printsWith(MlirOperation op, const char *needle) {
  static Text text;
  clearText(&text);
  mlirOperationPrint(op, appendText, &text);
  return strstr(textString(&text), needle) != NULL;
}

static void testSnapshot(void) {
  MlirContext ctx = createContext();
  MlirModule module = parseModule(
      ctx, "func.func @f(%a: i32, %b: i1) -> i32 {\n"
           "  %0 = scf.if %b -> i32 {\n"
           "    %c = arith.addi %a, %a : i32\n"
           "    scf.yield %c : i32\n"
           "  } else {\n"
           "    scf.yield %a : i32\n"
           "  }\n"
           "  return %0 : i32\n"
           "}\n"
           "func.func private @g() attributes {velkir.buffer.auto_sync}\n");
  CHECK(!mlirModuleIsNull(module));
  MlirOperation moduleOp = mlirModuleGetOperation(module);
  MlirOperation func = findSymbol(module, "f");
  MlirOperation none = {NULL};

  /* Argument checks fail silently. */
  clearText(&diagnostics);
  CHECK(velkirCaptureTargetBufferSync(func) == NULL);
  CHECK(velkirCaptureTargetBufferSync(none) == NULL);
  CHECK(!velkirVerifyTargetBufferSync(NULL, moduleOp));
  velkirDestroyTargetBufferSync(NULL);
  CHECK(diagnostics.length == 0);

  /* No kernel with a body is marked: the snapshot is empty, verifies the
   * module any number of times and leaves no marker behind. */
  VelkirTargetBufferSync snapshot = velkirCaptureTargetBufferSync(moduleOp);
  CHECK(snapshot != NULL);
  CHECK(velkirVerifyTargetBufferSync(snapshot, moduleOp));
  CHECK(velkirVerifyTargetBufferSync(snapshot, moduleOp));
  CHECK(!velkirVerifyTargetBufferSync(snapshot, func));
  CHECK(diagnostics.length == 0);
  CHECK(!printsWith(moduleOp, "velkir.buffer.target_"));

  /* A kernel the snapshot does not hold fails verification at the module,
   * and the snapshot stays usable. */
  char *kernel = readFile(kernelPath);
  CHECK(kernel != NULL);
  MlirModule marked = parseModule(ctx, kernel ? kernel : "");
  free(kernel);
  CHECK(!mlirModuleIsNull(marked));
  MlirOperation markedOp = mlirModuleGetOperation(marked);
  CHECK(!velkirVerifyTargetBufferSync(snapshot, markedOp));
  CHECK(diagnosed("target Buffer verification found a kernel with no "
                  "checked source program"));
  clearText(&diagnostics);
  CHECK(velkirVerifyTargetBufferSync(snapshot, moduleOp));
  velkirDestroyTargetBufferSync(snapshot);

  /* A marked lowered kernel is captured: verification succeeds any number
   * of times and leaves the markers in place. */
  MlirModule lowered = parseModule(
      ctx, "func.func @k(%gm: memref<256xf16>, %a: i32, %l: i64) attributes "
           "{velkir.buffer.auto_sync} {\n"
           "  %c0 = arith.constant 0 : index\n"
           "  %ub = memref.alloc() : memref<256xf16, 1>\n"
           "  orvvec.copy_gm2ub %ub[%c0], %gm[%c0], %a, %a, %l, %a, %a, %a "
           "l2_cache_ctl %a : memref<256xf16, 1>, memref<256xf16>\n"
           "  orvvec.sync_pipe mte2\n"
           "  return\n"
           "}\n");
  CHECK(!mlirModuleIsNull(lowered));
  MlirOperation loweredOp = mlirModuleGetOperation(lowered);
  clearText(&diagnostics);
  snapshot = velkirCaptureTargetBufferSync(loweredOp);
  CHECK(snapshot != NULL);
  CHECK(velkirVerifyTargetBufferSync(snapshot, loweredOp));
  CHECK(velkirVerifyTargetBufferSync(snapshot, loweredOp));
  CHECK(diagnostics.length == 0);
  CHECK(printsWith(loweredOp, "velkir.buffer.target_event = 3"));

  /* The captured text without its marked barrier, parsed again in the same
   * context, has lost an event. */
  static Text captured;
  clearText(&captured);
  mlirOperationPrint(loweredOp, appendText, &captured);
  char *barrier =
      captured.text ? strstr(captured.text, "orvvec.sync_pipe") : NULL;
  CHECK(barrier != NULL);
  char *end = barrier ? strchr(barrier, '\n') : NULL;
  CHECK(end != NULL);
  if (end)
    memmove(barrier, end, strlen(end) + 1);
  MlirModule edited = parseModule(ctx, textString(&captured));
  CHECK(!mlirModuleIsNull(edited));
  CHECK(!velkirVerifyTargetBufferSync(snapshot, mlirModuleGetOperation(edited)));
  CHECK(diagnosed("target Buffer verification lost an access or "
                  "synchronization event"));

  /* The same text in another context is no module of this snapshot: false,
   * with nothing said (that context reports to the same record). */
  MlirContext other = createContext();
  MlirModule foreign = parseModule(other, textString(&captured));
  CHECK(!mlirModuleIsNull(foreign));
  clearText(&diagnostics);
  CHECK(!velkirVerifyTargetBufferSync(snapshot, mlirModuleGetOperation(foreign)));
  CHECK(diagnostics.length == 0);
  velkirDestroyTargetBufferSync(snapshot);
  mlirModuleDestroy(foreign);
  mlirContextDestroy(other);
  mlirModuleDestroy(edited);
  mlirModuleDestroy(lowered);

  mlirModuleDestroy(marked);
  mlirModuleDestroy(module);
  mlirContextDestroy(ctx);
}

/*===--- Argument access --------------------------------------------------===*/

#define GM_TENSOR                                                              \
  "!velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, "     \
  "1)>>, identity>"
#define UB_TENSOR                                                              \
  "!velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, "     \
  "1)>>, identity>"
#define COPY_TYPES                                                             \
  "<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>, "  \
  "<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>"

#define VIEW_COPY_TYPES                                                        \
  "<<gm, f16>, <<(16, 16)>, <(1, 16)>>, <<(16, 16)>, <(1, 16)>>, identity>, "  \
  "<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>"

static const char *const accessModule =
    /* A write through a loop-carried value and a branch result. */
    "func.func @carried(%a: " GM_TENSOR ", %b: " UB_TENSOR ", %n: index,\n"
    "                   %c: i1, %d: " GM_TENSOR ") {\n"
    "  %l2 = arith.constant 0 : i32\n"
    "  %c0 = arith.constant 0 : index\n"
    "  %c1 = arith.constant 1 : index\n"
    "  %r = scf.for %i = %c0 to %n step %c1 iter_args(%acc = %a) -> (" GM_TENSOR
    ") {\n"
    "    scf.yield %acc : " GM_TENSOR "\n"
    "  }\n"
    "  %s = scf.if %c -> (" GM_TENSOR ") {\n"
    "    scf.yield %r : " GM_TENSOR "\n"
    "  } else {\n"
    "    scf.yield %d : " GM_TENSOR "\n"
    "  }\n"
    "  velkir.mem_copy %s, %b l2_cache_ctl %l2 unit_flag %l2 : " COPY_TYPES "\n"
    "  return\n"
    "}\n"
    /* A write through the results of a while loop. */
    "func.func @whiled(%a: " GM_TENSOR ", %b: " UB_TENSOR ", %c: i1) {\n"
    "  %l2 = arith.constant 0 : i32\n"
    "  %r = scf.while (%x = %a) : (" GM_TENSOR ") -> (" GM_TENSOR ") {\n"
    "    scf.condition(%c) %x : " GM_TENSOR "\n"
    "  } do {\n"
    "  ^bb0(%y: " GM_TENSOR "):\n"
    "    scf.yield %y : " GM_TENSOR "\n"
    "  }\n"
    "  velkir.mem_copy %r, %b l2_cache_ctl %l2 unit_flag %l2 : " COPY_TYPES "\n"
    "  return\n"
    "}\n"
    /* A write through a view. */
    "func.func @viewed(%a: " GM_TENSOR ", %b: " UB_TENSOR ") {\n"
    "  %l2 = arith.constant 0 : i32\n"
    "  %v = velkir.permute_view %a dims = [1, 0] : " GM_TENSOR "\n"
    "  velkir.mem_copy %v, %b l2_cache_ctl %l2 unit_flag %l2 : " VIEW_COPY_TYPES
    "\n"
    "  return\n"
    "}\n"
    /* Operations of unknown effect read and write all their operands, but
     * only tensor arguments are marked. */
    "func.func @opaque(%t: " GM_TENSOR
    ", %p: !velkir.ptr<gm, f16>, %i: i32) {\n"
    "  \"test.opaque\"(%t, %p, %i) : (" GM_TENSOR
    ", !velkir.ptr<gm, f16>, i32) -> ()\n"
    "  return\n"
    "}\n"
    "func.func @none() {\n"
    "  return\n"
    "}\n"
    "func.func private @decl(" GM_TENSOR ")\n";

typedef struct {
  const char *function;
  intptr_t count;
  int32_t expected[5];
} AccessCase;

static void checkAccess(MlirModule module, const AccessCase *c) {
  int32_t access[5] = {7, 7, 7, 7, 7};
  MlirOperation func = findSymbol(module, c->function);
  CHECK(!mlirOperationIsNull(func));
  if (!velkirInferKernelArgumentAccess(func, c->count, access)) {
    fprintf(stderr, "argument access of @%s failed\n", c->function);
    ++failures;
    return;
  }
  for (intptr_t i = 0; i < c->count; ++i) {
    if (access[i] != c->expected[i]) {
      fprintf(stderr, "@%s argument %ld: access %d, expected %d\n", c->function,
              (long)i, access[i], c->expected[i]);
      ++failures;
    }
  }
}

static void testArgumentAccess(void) {
  MlirContext ctx = createContext();
  mlirContextSetAllowUnregisteredDialects(ctx, true);

  char *kernelText = readFile(kernelPath);
  CHECK(kernelText != NULL);
  MlirModule kernel = parseModule(ctx, kernelText ? kernelText : "");
  free(kernelText);
  MlirModule module = parseModule(ctx, accessModule);
  CHECK(!mlirModuleIsNull(kernel));
  CHECK(!mlirModuleIsNull(module));
  if (mlirModuleIsNull(kernel) || mlirModuleIsNull(module))
    return;

  static const AccessCase kernelCases[] = {
      {"scale_tile", 3, {1, 2, 0}},
      {"tile_plan", 5, {0, 0, 0, 0, 0}},
  };
  for (size_t i = 0; i < sizeof(kernelCases) / sizeof(*kernelCases); ++i)
    checkAccess(kernel, &kernelCases[i]);
  static const AccessCase cases[] = {
      {"carried", 5, {2, 1, 0, 0, 2}},
      {"whiled", 3, {2, 1, 0}},
      {"viewed", 2, {2, 1}},
      {"opaque", 3, {3, 0, 0}},
  };
  for (size_t i = 0; i < sizeof(cases) / sizeof(*cases); ++i)
    checkAccess(module, &cases[i]);

  /* No arguments: count 0 with a null array. */
  CHECK(velkirInferKernelArgumentAccess(findSymbol(module, "none"), 0, NULL));

  /* Argument checks: false, the array untouched, no diagnostic. */
  clearText(&diagnostics);
  int32_t access[4] = {7, 7, 7, 7};
  MlirOperation scaleTile = findSymbol(kernel, "scale_tile");
  MlirOperation none = {NULL};
  CHECK(!velkirInferKernelArgumentAccess(scaleTile, 2, access));
  CHECK(!velkirInferKernelArgumentAccess(scaleTile, 4, access));
  CHECK(!velkirInferKernelArgumentAccess(scaleTile, 3, NULL));
  CHECK(
      !velkirInferKernelArgumentAccess(findSymbol(module, "decl"), 1, access));
  CHECK(!velkirInferKernelArgumentAccess(mlirModuleGetOperation(module), 0,
                                         access));
  CHECK(!velkirInferKernelArgumentAccess(none, 0, access));
  for (int i = 0; i < 4; ++i)
    CHECK(access[i] == 7);
  CHECK(diagnostics.length == 0);

  mlirModuleDestroy(module);
  mlirModuleDestroy(kernel);
  mlirContextDestroy(ctx);
}

/*===--- Types ------------------------------------------------------------===*/

static void testTreeTypes(MlirContext ctx) {
  /* A leaf, and a tree of leaves, of each tree kind. */
  typedef MlirType (*TreeGet)(MlirContext, intptr_t, const MlirType *, int64_t);
  typedef intptr_t (*TreeNum)(MlirType);
  typedef int64_t (*TreeValue)(MlirType);
  typedef bool (*TreeIsA)(MlirType);
  struct {
    TreeGet get;
    TreeNum num;
    TreeValue value;
    TreeIsA isA;
    const char *printed;
  } kinds[] = {
      {velkirShapeTypeGet, velkirShapeTypeGetNumElements,
       velkirShapeTypeGetValue, velkirTypeIsAShape, "!velkir.shape<(5, 7)>"},
      {velkirStrideTypeGet, velkirStrideTypeGetNumElements,
       velkirStrideTypeGetValue, velkirTypeIsAStride, "!velkir.stride<(5, 7)>"},
      {velkirCoordTypeGet, velkirCoordTypeGetNumElements,
       velkirCoordTypeGetValue, velkirTypeIsACoord, "!velkir.coord<(5, 7)>"},
      {velkirTileTypeGet, velkirTileTypeGetNumElements, velkirTileTypeGetValue,
       velkirTypeIsATile, "!velkir.tile<(5, 7)>"},
  };
  for (size_t k = 0; k < sizeof(kinds) / sizeof(*kinds); ++k) {
    MlirType leaf = kinds[k].get(ctx, 0, NULL, 5);
    CHECK(kinds[k].isA(leaf));
    CHECK(kinds[k].num(leaf) == 0);
    CHECK(kinds[k].value(leaf) == 5);
    MlirType children[2] = {leaf, kinds[k].get(ctx, 0, NULL, 7)};
    MlirType tree = kinds[k].get(ctx, 2, children, 0);
    CHECK(kinds[k].num(tree) == 2);
    CHECK(typePrintsAs(tree, kinds[k].printed));
    /* A child of another kind: null, no diagnostic. */
    MlirType other = kinds[(k + 1) % 4].get(ctx, 0, NULL, 1);
    MlirType mixed[2] = {leaf, other};
    clearText(&diagnostics);
    CHECK(mlirTypeIsNull(kinds[k].get(ctx, 2, mixed, 0)));
    CHECK(diagnostics.length == 0);
  }
  MlirType leaf = velkirShapeTypeGet(ctx, 0, NULL, 3);
  MlirType tree = velkirShapeTypeGet(ctx, 1, &leaf, 0);
  CHECK(mlirTypeEqual(velkirShapeTypeGetElement(tree, 0), leaf));

  /* Tiles and their alignment declarations. */
  MlirType tile4 = velkirTileTypeGet(ctx, 0, NULL, 4);
  CHECK(velkirTileTypeGetAlignmentSize(tile4) == 0);
  int64_t badAlignment[1] = {3};
  clearText(&diagnostics);
  CHECK(mlirTypeIsNull(
      velkirTileTypeGetWithAlignment(ctx, 0, NULL, 4, 1, badAlignment)));
  CHECK(diagnostics.length != 0);
  int64_t alignment[1] = {2};
  MlirType aligned =
      velkirTileTypeGetWithAlignment(ctx, 0, NULL, 4, 1, alignment);
  CHECK(!mlirTypeIsNull(aligned));
  CHECK(velkirTileTypeGetAlignmentSize(aligned) == 1);
  CHECK(velkirTileTypeGetAlignmentDim(aligned, 0) == 2);
}

static void testTilerAndLayout(MlirContext ctx) {
  struct {
    int64_t fullShape[2];
    int64_t axis, parts, alignment;
    int64_t maxSpan; /* -1: rejected */
  } tilers[] = {
      {{16, 64}, 1, 2, 1, 32},
      {{100, 8}, 0, 2, 16, 64},
      {{100, 8}, 0, 3, 16, -1},
      {{64, 100}, 0, 2, 1, 32},
  };
  for (size_t i = 0; i < sizeof(tilers) / sizeof(*tilers); ++i) {
    clearText(&diagnostics);
    MlirType tiler =
        velkirPartitionTilerTypeGet(ctx, 2, tilers[i].fullShape, tilers[i].axis,
                                    tilers[i].parts, tilers[i].alignment);
    if (tilers[i].maxSpan < 0) {
      CHECK(mlirTypeIsNull(tiler));
      CHECK(diagnostics.length != 0);
      continue;
    }
    CHECK(velkirTypeIsAPartitionTiler(tiler));
    CHECK(velkirPartitionTilerTypeGetRank(tiler) == 2);
    CHECK(velkirPartitionTilerTypeGetFullShapeDim(tiler, 1) ==
          tilers[i].fullShape[1]);
    CHECK(velkirPartitionTilerTypeGetAxis(tiler) == tilers[i].axis);
    CHECK(velkirPartitionTilerTypeGetParts(tiler) == tilers[i].parts);
    CHECK(velkirPartitionTilerTypeGetAlignment(tiler) == tilers[i].alignment);
    CHECK(velkirPartitionTilerTypeGetMaxSpan(tiler) == tilers[i].maxSpan);
  }

  MlirType shape = parseType(ctx, "!velkir.shape<(16, 32)>");
  MlirType stride = parseType(ctx, "!velkir.stride<(32, 1)>");
  MlirType layout = velkirLayoutTypeGet(ctx, shape, stride);
  CHECK(velkirTypeIsALayout(layout));
  CHECK(mlirTypeEqual(velkirLayoutTypeGetShape(layout), shape));
  CHECK(mlirTypeEqual(velkirLayoutTypeGetStride(layout), stride));

  MlirType nullType = {NULL};
  clearText(&diagnostics);
  CHECK(mlirTypeIsNull(velkirLayoutTypeGet(ctx, shape, nullType)));
  /* Shape and stride swapped: parameters of the wrong kind. */
  CHECK(mlirTypeIsNull(velkirLayoutTypeGet(ctx, stride, shape)));
  CHECK(diagnostics.length == 0);
  MlirType flatStride = parseType(ctx, "!velkir.stride<1>");
  CHECK(mlirTypeIsNull(velkirLayoutTypeGet(ctx, shape, flatStride)));
  CHECK(diagnostics.length != 0);
}

static void testStorageTypes(MlirContext ctx) {
  struct {
    MlirType (*get)(MlirContext);
    bool (*isA)(MlirType);
    MlirTypeID (*typeID)(void);
    const char *printed;
  } storage[] = {
      {velkirFP8E8M0TypeGet, velkirTypeIsAFP8E8M0, velkirFP8E8M0TypeGetTypeID,
       "!velkir.fp8_e8m0"},
      {velkirZuFloat8TypeGet, velkirTypeIsAZuFloat8,
       velkirZuFloat8TypeGetTypeID, "!velkir.zufloat8"},
      {velkirFp4x2E2M1TypeGet, velkirTypeIsAFp4x2E2M1,
       velkirFp4x2E2M1TypeGetTypeID, "!velkir.fp4x2_e2m1"},
      {velkirFp4x2E1M2TypeGet, velkirTypeIsAFp4x2E1M2,
       velkirFp4x2E1M2TypeGetTypeID, "!velkir.fp4x2_e1m2"},
      {velkirInt4x2TypeGet, velkirTypeIsAInt4x2, velkirInt4x2TypeGetTypeID,
       "!velkir.int4x2"},
  };
  for (size_t i = 0; i < sizeof(storage) / sizeof(*storage); ++i) {
    MlirType type = storage[i].get(ctx);
    CHECK(storage[i].isA(type));
    CHECK(mlirTypeIDEqual(mlirTypeGetTypeID(type), storage[i].typeID()));
    CHECK(mlirTypeEqual(type, storage[i].get(ctx)));
    CHECK(typePrintsAs(type, storage[i].printed));
  }

  MlirType f16 = mlirF16TypeGet(ctx);
  MlirType pointer = velkirPointerTypeGet(ctx, 2, f16);
  CHECK(velkirPointerTypeGetMemloc(pointer) == 2);
  CHECK(mlirTypeEqual(velkirPointerTypeGetDtype(pointer), f16));

  MlirType logical = parseType(ctx, "!velkir.layout<<(16, 32)>, <(32, 1)>>");
  /* Identity derivation hands back the logical layout. */
  MlirType identity = velkirDerivePhysicalLayout(ctx, pointer, logical, 0, 0);
  CHECK(mlirTypeEqual(identity, logical));
  MlirType fractal = velkirDerivePhysicalLayout(ctx, pointer, logical, 1, 0);
  CHECK(typePrintsAs(fractal,
                     "!velkir.layout<<(2, 1, 16, 16)>, <(256, 256, 16, 1)>>"));
  CHECK(
      mlirTypeIsNull(velkirDerivePhysicalLayout(ctx, logical, logical, 0, 0)));
  CHECK(
      mlirTypeIsNull(velkirDerivePhysicalLayout(ctx, pointer, pointer, 0, 0)));

  MlirType tensor = velkirTensorTypeGet(ctx, pointer, logical, fractal, 1);
  CHECK(velkirTypeIsATensor(tensor));
  CHECK(mlirTypeEqual(velkirTensorTypeGetPointer(tensor), pointer));
  CHECK(mlirTypeEqual(velkirTensorTypeGetLogicalLayout(tensor), logical));
  CHECK(mlirTypeEqual(velkirTensorTypeGetPhysicalLayout(tensor), fractal));
  CHECK(velkirTensorTypeGetLayoutMapKind(tensor) == 1);
  clearText(&diagnostics);
  CHECK(mlirTypeIsNull(velkirTensorTypeGet(ctx, logical, logical, logical, 0)));
  CHECK(mlirTypeIsNull(velkirTensorTypeGet(ctx, pointer, pointer, logical, 0)));
  CHECK(mlirTypeIsNull(velkirTensorTypeGet(ctx, pointer, logical, f16, 0)));
  CHECK(diagnostics.length == 0);

  int64_t blockMapping[2] = {7, 9};
  MlirType engine = velkirCopyEngineTypeGet(ctx, 3, 0, 16, 1, 1, 0, true, 1,
                                            false, 2, blockMapping, 0);
  CHECK(velkirTypeIsACopyEngine(engine));
  CHECK(velkirCopyEngineTypeGetFormatTransform(engine) == 3);
  CHECK(velkirCopyEngineTypeGetSplitAxis(engine) == 0);
  CHECK(velkirCopyEngineTypeGetSplitAlignment(engine) == 16);
  CHECK(velkirCopyEngineTypeGetLayoutTransform(engine) == 1);
  CHECK(velkirCopyEngineTypeGetKind(engine) == 1);
  CHECK(velkirCopyEngineTypeGetTailAlignment(engine) == 0);
  CHECK(velkirCopyEngineTypeGetRelu(engine));
  CHECK(velkirCopyEngineTypeGetPaddingMode(engine) == 1);
  CHECK(!velkirCopyEngineTypeGetSmallc0(engine));
  CHECK(velkirCopyEngineTypeGetBlockMappingSize(engine) == 2);
  CHECK(velkirCopyEngineTypeGetBlockMappingElement(engine, 0) == 7);
  CHECK(velkirCopyEngineTypeGetBlockMappingElement(engine, 1) == 9);
  CHECK(velkirCopyEngineTypeGetDstNdArrangement(engine) == 0);

  MlirType channel = velkirChannelTypeGet(ctx, tensor, 2, 1);
  CHECK(velkirTypeIsAChannel(channel));
  CHECK(mlirTypeEqual(velkirChannelTypeGetElement(channel), tensor));
  CHECK(velkirChannelTypeGetDepth(channel) == 2);
  CHECK(velkirChannelTypeGetKind(channel) == 1);
  /* A depth-0 channel is rejected by the type's own rule. */
  clearText(&diagnostics);
  CHECK(mlirTypeIsNull(velkirChannelTypeGet(ctx, tensor, 0, 0)));
  CHECK(diagnosed("channel depth must be >= 1, got 0"));

  clearText(&diagnostics);
  CHECK(mlirTypeIsNull(velkirChannelTypeGet(ctx, f16, 2, 0)));
  CHECK(diagnostics.length != 0);

  MlirType array = velkirArrayTypeGet(ctx, 4, f16);
  CHECK(velkirTypeIsAArray(array));
  CHECK(velkirArrayTypeGetLength(array) == 4);
  CHECK(mlirTypeEqual(velkirArrayTypeGetElementType(array), f16));
}

static void testDataStructTypes(MlirContext ctx) {
  MlirType i32 = mlirIntegerTypeGet(ctx, 32);
  MlirType f64 = mlirF64TypeGet(ctx);
  MlirStringRef names[2] = {mlirStringRefCreateFromCString("x"),
                            mlirStringRefCreateFromCString("y")};
  MlirType types[2] = {i32, f64};
  int64_t offsets[2] = {0, 8};
  MlirType ds =
      velkirDataStructTypeGet(ctx, mlirStringRefCreateFromCString("P"), 2,
                              names, types, offsets, 16, 8);
  CHECK(velkirTypeIsADataStruct(ds));
  MlirStringRef cName = velkirDataStructTypeGetCName(ds);
  CHECK(cName.length == 1 && cName.data[0] == 'P');
  CHECK(velkirDataStructTypeGetNumFields(ds) == 2);
  MlirStringRef name1 = velkirDataStructTypeGetFieldName(ds, 1);
  CHECK(name1.length == 1 && name1.data[0] == 'y');
  CHECK(mlirTypeEqual(velkirDataStructTypeGetFieldType(ds, 1), f64));
  CHECK(velkirDataStructTypeGetFieldOffset(ds, 1) == 8);
  CHECK(velkirDataStructTypeGetSize(ds) == 16);
  CHECK(velkirDataStructTypeGetAlignment(ds) == 8);

  /* Not the natural C layout: the type's diagnostic, then null. */
  int64_t badOffsets[2] = {0, 4};
  clearText(&diagnostics);
  CHECK(mlirTypeIsNull(
      velkirDataStructTypeGet(ctx, mlirStringRefCreateFromCString("P"), 2,
                              names, types, badOffsets, 16, 8)));
  CHECK(diagnostics.length != 0);

  /* Argument checks: null without a diagnostic. */
  clearText(&diagnostics);
  MlirContext other = mlirContextCreate();
  MlirType foreign[2] = {i32, mlirF64TypeGet(other)};
  CHECK(mlirTypeIsNull(
      velkirDataStructTypeGet(ctx, mlirStringRefCreateFromCString("P"), 2,
                              names, foreign, offsets, 16, 8)));
  mlirContextDestroy(other);
  CHECK(mlirTypeIsNull(
      velkirDataStructTypeGet(ctx, mlirStringRefCreateFromCString("P"), 2,
                              names, NULL, offsets, 16, 8)));
  CHECK(mlirTypeIsNull(velkirDataStructTypeGet(
      ctx, mlirStringRefCreateFromCString("P"), -1, NULL, NULL, NULL, 0, 1)));
  MlirStringRef broken = {NULL, 3};
  CHECK(mlirTypeIsNull(
      velkirDataStructTypeGet(ctx, broken, 0, NULL, NULL, NULL, 0, 1)));
  CHECK(diagnostics.length == 0);
  /* No fields and null arrays pass the checks; the verifier decides. */
  (void)velkirDataStructTypeGet(ctx, mlirStringRefCreateFromCString("E"), 0,
                                NULL, NULL, NULL, 0, 1);

  MlirType ref = velkirDataStructRefTypeGet(ctx, ds, 0, 0);
  CHECK(velkirTypeIsADataStructRef(ref));
  CHECK(mlirTypeEqual(velkirDataStructRefTypeGetSchema(ref), ds));
  CHECK(velkirDataStructRefTypeGetAddressSpace(ref) == 0);
  CHECK(velkirDataStructRefTypeGetAccess(ref) == 0);
  clearText(&diagnostics);
  MlirType tensor = parseType(
      ctx, "!velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, "
           "<(16, 1)>>, identity>");
  CHECK(mlirTypeIsNull(velkirDataStructRefTypeGet(ctx, tensor, 0, 0)));
  CHECK(diagnostics.length == 0);
  CHECK(mlirTypeIsNull(velkirDataStructRefTypeGet(ctx, ds, 1, 0)));
  CHECK(diagnostics.length != 0);
}

static void testTypeIDs(MlirContext ctx) {
  /* Each identifier is the one MLIR's registry uses for the type. */
  struct {
    const char *text;
    MlirTypeID (*typeID)(void);
    bool (*isA)(MlirType);
  } types[] = {
      {"!velkir.shape<1>", velkirShapeTypeGetTypeID, velkirTypeIsAShape},
      {"!velkir.stride<1>", velkirStrideTypeGetTypeID, velkirTypeIsAStride},
      {"!velkir.coord<1>", velkirCoordTypeGetTypeID, velkirTypeIsACoord},
      {"!velkir.tile<1>", velkirTileTypeGetTypeID, velkirTypeIsATile},
      {"!velkir.partition_tiler<[16, 32], axis = 0, parts = 2, alignment = 8>",
       velkirPartitionTilerTypeGetTypeID, velkirTypeIsAPartitionTiler},
      {"!velkir.layout<<1>, <1>>", velkirLayoutTypeGetTypeID,
       velkirTypeIsALayout},
      {"!velkir.ptr<gm, f16>", velkirPointerTypeGetTypeID,
       velkirTypeIsAPointer},
      {"!velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, "
       "1)>>, identity>",
       velkirTensorTypeGetTypeID, velkirTypeIsATensor},
      {"!velkir.array<4xi32>", velkirArrayTypeGetTypeID, velkirTypeIsAArray},
  };
  for (size_t i = 0; i < sizeof(types) / sizeof(*types); ++i) {
    MlirType type = parseType(ctx, types[i].text);
    CHECK(!mlirTypeIsNull(type));
    if (mlirTypeIsNull(type))
      continue;
    CHECK(mlirTypeIDEqual(mlirTypeGetTypeID(type), types[i].typeID()));
    CHECK(types[i].isA(type));
    CHECK(!velkirTypeIsAChannel(type));
  }
  MlirType nullType = {NULL};
  CHECK(!velkirTypeIsAShape(nullType));
  CHECK(!velkirTypeIsATensor(nullType));
}

static void testTypes(void) {
  MlirContext ctx = createContext();
  mlirContextGetOrLoadDialect(ctx, mlirStringRefCreateFromCString("velkir"));
  testTreeTypes(ctx);
  testTilerAndLayout(ctx);
  testStorageTypes(ctx);
  testDataStructTypes(ctx);
  testTypeIDs(ctx);
  mlirContextDestroy(ctx);
}

/*===--- Refused type parameters ------------------------------------------===*/

/* Every constructor that takes type parameters, over an array of them. */
static MlirType buildPointer(MlirContext ctx, const MlirType *p) {
  return velkirPointerTypeGet(ctx, 0, p[0]);
}
static MlirType buildArray(MlirContext ctx, const MlirType *p) {
  return velkirArrayTypeGet(ctx, 4, p[0]);
}
static MlirType buildTensor(MlirContext ctx, const MlirType *p) {
  return velkirTensorTypeGet(ctx, p[0], p[1], p[2], 0);
}
static MlirType buildChannel(MlirContext ctx, const MlirType *p) {
  return velkirChannelTypeGet(ctx, p[0], 2, 0);
}
static MlirType buildLayout(MlirContext ctx, const MlirType *p) {
  return velkirLayoutTypeGet(ctx, p[0], p[1]);
}
static MlirType buildDerived(MlirContext ctx, const MlirType *p) {
  return velkirDerivePhysicalLayout(ctx, p[0], p[1], 1, 0);
}
static MlirType buildShape(MlirContext ctx, const MlirType *p) {
  return velkirShapeTypeGet(ctx, 2, p, 0);
}
static MlirType buildStride(MlirContext ctx, const MlirType *p) {
  return velkirStrideTypeGet(ctx, 2, p, 0);
}
static MlirType buildCoord(MlirContext ctx, const MlirType *p) {
  return velkirCoordTypeGet(ctx, 2, p, 0);
}
static MlirType buildTile(MlirContext ctx, const MlirType *p) {
  return velkirTileTypeGet(ctx, 2, p, 0);
}
static MlirType buildAlignedTile(MlirContext ctx, const MlirType *p) {
  int64_t alignment[2] = {16, 2};
  return velkirTileTypeGetWithAlignment(ctx, 2, p, 0, 2, alignment);
}
static MlirType buildDataStruct(MlirContext ctx, const MlirType *p) {
  MlirStringRef names[2] = {mlirStringRefCreateFromCString("x"),
                            mlirStringRefCreateFromCString("y")};
  int64_t offsets[2] = {0, 8};
  return velkirDataStructTypeGet(ctx, mlirStringRefCreateFromCString("P"), 2,
                                 names, p, offsets, 16, 8);
}
static MlirType buildDataStructRef(MlirContext ctx, const MlirType *p) {
  return velkirDataStructRefTypeGet(ctx, p[0], 0, 0);
}

#define LAYOUT_16X16 "!velkir.layout<<(16, 16)>, <(16, 1)>>"
#define TENSOR_16X16                                                           \
  "!velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, "     \
  "1)>>, identity>"

/* Each constructor with the texts of valid parameters and the text of what
 * it builds from them. Every parameter made in another context, and every
 * parameter null, gives null without a diagnostic. */
static const struct {
  const char *name;
  MlirType (*build)(MlirContext, const MlirType *);
  int numParams;
  const char *params[3];
  const char *built;
} typeConstructors[] = {
    {"pointer", buildPointer, 1, {"f16"}, "!velkir.ptr<gm, f16>"},
    {"array", buildArray, 1, {"f16"}, "!velkir.array<4xf16>"},
    {"tensor",
     buildTensor,
     3,
     {"!velkir.ptr<gm, f16>", LAYOUT_16X16, LAYOUT_16X16},
     TENSOR_16X16},
    {"channel",
     buildChannel,
     1,
     {TENSOR_16X16},
     "!velkir.channel<" TENSOR_16X16 ", 2, same_core>"},
    {"layout",
     buildLayout,
     2,
     {"!velkir.shape<(16, 16)>", "!velkir.stride<(16, 1)>"},
     LAYOUT_16X16},
    {"derived physical layout",
     buildDerived,
     2,
     {"!velkir.ptr<gm, f16>", LAYOUT_16X16},
     "!velkir.layout<<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>"},
    {"shape",
     buildShape,
     2,
     {"!velkir.shape<16>", "!velkir.shape<2>"},
     "!velkir.shape<(16, 2)>"},
    {"stride",
     buildStride,
     2,
     {"!velkir.stride<16>", "!velkir.stride<2>"},
     "!velkir.stride<(16, 2)>"},
    {"coord",
     buildCoord,
     2,
     {"!velkir.coord<16>", "!velkir.coord<2>"},
     "!velkir.coord<(16, 2)>"},
    {"tile",
     buildTile,
     2,
     {"!velkir.tile<16>", "!velkir.tile<2>"},
     "!velkir.tile<(16, 2)>"},
    {"tile with alignment",
     buildAlignedTile,
     2,
     {"!velkir.tile<16>", "!velkir.tile<2>"},
     "!velkir.tile<(16, 2), align = [16, 2]>"},
    {"data struct",
     buildDataStruct,
     2,
     {"i32", "f64"},
     "!velkir.datastruct<\"P\", [\"x\", \"y\"], [i32, f64], [0, 8], 16, 8>"},
    {"data-struct reference",
     buildDataStructRef,
     1,
     {"!velkir.datastruct<\"P\", [\"x\"], [i32], [0], 4, 4>"},
     "!velkir.datastruct_ref<gm, readwrite, <\"P\", [\"x\"], [i32], [0], 4, "
     "4>>"},
};

static void testForeignAndNullParameters(void) {
  MlirContext ctx = createContext();
  MlirContext other = createContext();
  size_t count = sizeof(typeConstructors) / sizeof(*typeConstructors);
  for (size_t i = 0; i < count; ++i) {
    int n = typeConstructors[i].numParams;
    MlirType mine[3], theirs[3];
    for (int k = 0; k < n; ++k) {
      mine[k] = parseType(ctx, typeConstructors[i].params[k]);
      theirs[k] = parseType(other, typeConstructors[i].params[k]);
      CHECK(!mlirTypeIsNull(mine[k]) && !mlirTypeIsNull(theirs[k]));
    }
    clearText(&diagnostics);
    MlirType built = typeConstructors[i].build(ctx, mine);
    CHECK(!mlirTypeIsNull(built));
    if (!mlirTypeIsNull(built)) {
      CHECK(mlirContextEqual(mlirTypeGetContext(built), ctx));
      int printed = typePrintsAs(built, typeConstructors[i].built);
      if (!printed)
        fprintf(stderr, "  built by the %s constructor\n",
                typeConstructors[i].name);
      CHECK(printed);
    }
    /* One parameter at a time of the other context, then null; the other
     * context is still alive, so a type that kept the parameter would
     * still print. */
    for (int k = 0; k < n; ++k) {
      MlirType params[3];
      memcpy(params, mine, sizeof(params));
      params[k] = theirs[k];
      MlirType foreign = typeConstructors[i].build(ctx, params);
      params[k].ptr = NULL;
      MlirType missing = typeConstructors[i].build(ctx, params);
      if (!mlirTypeIsNull(foreign) || !mlirTypeIsNull(missing))
        fprintf(stderr, "the %s constructor took parameter %d %s\n",
                typeConstructors[i].name, k,
                mlirTypeIsNull(foreign) ? "null" : "of another context");
      CHECK(mlirTypeIsNull(foreign));
      CHECK(mlirTypeIsNull(missing));
    }
    CHECK(diagnostics.length == 0);
  }
  mlirContextDestroy(other);
  mlirContextDestroy(ctx);
}

/* What the text form of a tree cannot show is refused; what it can show
 * reads back as the same type. */
static void testTreeTextForms(void) {
  MlirContext ctx = createContext();
  typedef MlirType (*TreeGet)(MlirContext, intptr_t, const MlirType *, int64_t);
  struct {
    TreeGet get;
    const char *keyword;
  } kinds[] = {{velkirShapeTypeGet, "shape"},
               {velkirStrideTypeGet, "stride"},
               {velkirCoordTypeGet, "coord"},
               {velkirTileTypeGet, "tile"}};
  for (size_t k = 0; k < sizeof(kinds) / sizeof(*kinds); ++k) {
    MlirType leaves[2] = {kinds[k].get(ctx, 0, NULL, 4),
                          kinds[k].get(ctx, 0, NULL, -1)};
    int64_t values[] = {99, -1, 1, INT64_MIN};
    clearText(&diagnostics);
    for (size_t v = 0; v < sizeof(values) / sizeof(*values); ++v) {
      CHECK(mlirTypeIsNull(kinds[k].get(ctx, 1, leaves, values[v])));
      CHECK(mlirTypeIsNull(kinds[k].get(ctx, 2, leaves, values[v])));
    }
    CHECK(diagnostics.length == 0);
    MlirType pair = kinds[k].get(ctx, 2, leaves, 0);
    MlirType trees[] = {leaves[0], leaves[1], kinds[k].get(ctx, 0, NULL, 99),
                        kinds[k].get(ctx, 0, NULL, INT64_MIN),
                        kinds[k].get(ctx, 1, &pair, 0), pair};
    for (size_t t = 0; t < sizeof(trees) / sizeof(*trees); ++t) {
      Text text = {NULL, 0, 0};
      mlirTypePrint(trees[t], appendText, &text);
      MlirType reread = parseType(ctx, textString(&text));
      if (!mlirTypeEqual(reread, trees[t]))
        fprintf(stderr, "%s reads back as another type\n", textString(&text));
      CHECK(mlirTypeEqual(reread, trees[t]));
      clearText(&text);
    }
  }

  /* Alignment declarations stand only after the root of a tile. */
  int64_t alignment[2] = {4, 1};
  MlirType leaves[2] = {velkirTileTypeGet(ctx, 0, NULL, 8),
                        velkirTileTypeGet(ctx, 0, NULL, 3)};
  MlirType aligned =
      velkirTileTypeGetWithAlignment(ctx, 2, leaves, 0, 2, alignment);
  CHECK(typePrintsAs(aligned, "!velkir.tile<(8, 3), align = [4, 1]>"));
  CHECK(mlirTypeEqual(
      parseType(ctx, "!velkir.tile<(8, 3), align = [4, 1]>"), aligned));
  MlirType alignedLeaf =
      velkirTileTypeGetWithAlignment(ctx, 0, NULL, 8, 1, alignment);
  MlirType withAlignedChild[2] = {alignedLeaf, leaves[1]};
  clearText(&diagnostics);
  CHECK(mlirTypeIsNull(velkirTileTypeGet(ctx, 2, withAlignedChild, 0)));
  CHECK(mlirTypeIsNull(velkirTileTypeGet(ctx, 1, &aligned, 0)));
  CHECK(mlirTypeIsNull(velkirTileTypeGetWithAlignment(
      ctx, 2, withAlignedChild, 0, 2, alignment)));
  CHECK(mlirTypeIsNull(
      velkirTileTypeGetWithAlignment(ctx, 2, leaves, 5, 2, alignment)));
  CHECK(diagnostics.length == 0);
  mlirContextDestroy(ctx);
}

static void testRefusedTypes(void) {
  testForeignAndNullParameters();
  testTreeTextForms();
}

/*===--- Types on a context that has not loaded velkir --------------------===*/

/* A context whose registry holds the dialects, appended after creation,
 * with nothing loaded. */
static MlirContext createUnloadedContext(void) {
  MlirContext ctx = mlirContextCreate();
  MlirDialectRegistry registry = mlirDialectRegistryCreate();
  velkirRegisterDialects(registry);
  mlirContextAppendDialectRegistry(ctx, registry);
  mlirDialectRegistryDestroy(registry);
  mlirContextAttachDiagnosticHandler(ctx, recordDiagnostic, NULL, NULL);
  clearText(&diagnostics);
  return ctx;
}

/* Each constructor whose parameters are builtin types or numbers, first on
 * a fresh context of its own; the constructors that take velkir types, on a
 * context loaded only by the constructors that made their arguments. */
static void testUnloadedTypes(void) {
  int64_t fullShape[] = {16, 32};
  int64_t blockMapping[] = {1, 0};
  enum { kCount = 13 };
  for (int i = 0; i < kCount; ++i) {
    MlirContext ctx = createUnloadedContext();
    MlirType f16 = mlirF16TypeGet(ctx);
    MlirType type = {NULL};
    const char *expected = NULL;
    switch (i) {
    case 0:
      type = velkirShapeTypeGet(ctx, 0, NULL, 4);
      expected = "!velkir.shape<4>";
      break;
    case 1:
      type = velkirStrideTypeGet(ctx, 0, NULL, 1);
      expected = "!velkir.stride<1>";
      break;
    case 2:
      type = velkirCoordTypeGet(ctx, 0, NULL, 2);
      expected = "!velkir.coord<2>";
      break;
    case 3:
      type = velkirTileTypeGet(ctx, 0, NULL, 8);
      expected = "!velkir.tile<8>";
      break;
    case 4:
      type = velkirTileTypeGetWithAlignment(ctx, 0, NULL, 8, 0, NULL);
      expected = "!velkir.tile<8>";
      break;
    case 5:
      type = velkirPartitionTilerTypeGet(ctx, 2, fullShape, 0, 2, 8);
      break;
    case 6:
      type = velkirFP8E8M0TypeGet(ctx);
      break;
    case 7:
      type = velkirZuFloat8TypeGet(ctx);
      break;
    case 8:
      type = velkirFp4x2E2M1TypeGet(ctx);
      break;
    case 9:
      type = velkirInt4x2TypeGet(ctx);
      break;
    case 10:
      type = velkirPointerTypeGet(ctx, 0, f16);
      expected = "!velkir.ptr<gm, f16>";
      break;
    case 11:
      type = velkirCopyEngineTypeGet(ctx, 3, 0, 16, 1, 1, 0, true, 1, false,
                                     2, blockMapping, 0);
      break;
    case 12:
      type = velkirArrayTypeGet(ctx, 4, f16);
      expected = "!velkir.array<4xf16>";
      break;
    }
    if (mlirTypeIsNull(type))
      fprintf(stderr, "constructor %d gave a null type\n", i);
    CHECK(!mlirTypeIsNull(type));
    if (!mlirTypeIsNull(type) && expected)
      CHECK(typePrintsAs(type, expected));
    CHECK(diagnostics.length == 0);
    mlirContextDestroy(ctx);
  }

  /* The storage type left out above, and a data structure. */
  MlirContext ctx = createUnloadedContext();
  CHECK(!mlirTypeIsNull(velkirFp4x2E1M2TypeGet(ctx)));
  mlirContextDestroy(ctx);
  ctx = createUnloadedContext();
  MlirStringRef names[] = {mlirStringRefCreateFromCString("x")};
  MlirType fields[] = {mlirIntegerTypeGet(ctx, 32)};
  int64_t offsets[] = {0};
  CHECK(!mlirTypeIsNull(velkirDataStructTypeGet(
      ctx, mlirStringRefCreateFromCString("P"), 1, names, fields, offsets, 4,
      4)));
  mlirContextDestroy(ctx);

  /* The constructors of composite types. */
  ctx = createUnloadedContext();
  MlirType f16 = mlirF16TypeGet(ctx);
  MlirType pointer = velkirPointerTypeGet(ctx, 0, f16);
  MlirType shapeLeaves[] = {velkirShapeTypeGet(ctx, 0, NULL, 16),
                            velkirShapeTypeGet(ctx, 0, NULL, 16)};
  MlirType strideLeaves[] = {velkirStrideTypeGet(ctx, 0, NULL, 16),
                             velkirStrideTypeGet(ctx, 0, NULL, 1)};
  MlirType shape = velkirShapeTypeGet(ctx, 2, shapeLeaves, 0);
  MlirType stride = velkirStrideTypeGet(ctx, 2, strideLeaves, 0);
  MlirType layout = velkirLayoutTypeGet(ctx, shape, stride);
  CHECK(!mlirTypeIsNull(layout));
  MlirType physical = velkirDerivePhysicalLayout(ctx, pointer, layout, 0, 0);
  CHECK(!mlirTypeIsNull(physical));
  MlirType tensor = velkirTensorTypeGet(ctx, pointer, layout, physical, 0);
  CHECK(!mlirTypeIsNull(tensor));
  CHECK(!mlirTypeIsNull(velkirChannelTypeGet(ctx, tensor, 2, 1)));
  MlirType schema = velkirDataStructTypeGet(
      ctx, mlirStringRefCreateFromCString("Q"), 1, names,
      (MlirType[]){mlirIntegerTypeGet(ctx, 32)}, offsets, 4, 4);
  CHECK(!mlirTypeIsNull(velkirDataStructRefTypeGet(ctx, schema, 0, 0)));
  CHECK(diagnostics.length == 0);
  mlirContextDestroy(ctx);
}

/*===--- Driver -----------------------------------------------------------===*/

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s <group> [kernel.mlir]\n", argv[0]);
    return 2;
  }
  if (argc > 2)
    kernelPath = argv[2];
  const char *group = argv[1];
  if (!strcmp(group, "before-registration"))
    testBeforeRegistration();
  else if (!strcmp(group, "registration"))
    testRegistration();
  else if (!strcmp(group, "dialect-handle"))
    testDialectHandle();
  else if (!strcmp(group, "translation"))
    testTranslation();
  else if (!strcmp(group, "snapshot"))
    testSnapshot();
  else if (!strcmp(group, "argument-access"))
    testArgumentAccess();
  else if (!strcmp(group, "types"))
    testTypes();
  else if (!strcmp(group, "unloaded-types"))
    testUnloadedTypes();
  else if (!strcmp(group, "refused-types"))
    testRefusedTypes();
  else {
    fprintf(stderr, "unknown group %s\n", group);
    return 2;
  }
  if (failures)
    fprintf(stderr, "%d check(s) failed\n", failures);
  return failures ? 1 : 0;
}
