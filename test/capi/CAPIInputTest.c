/*===- CAPIInputTest.c - the C API given what a new user would give it ----===*\
|*                                                                            *|
|* A plain C program over capi/Velkir.h, the MLIR C API headers and           *|
|* libTOLVERNDSLPythonCAPI, run once per group (the first argument):          *|
|*  - split-snapshot: the examples through the default pipeline, then their   *|
|*    target synchronization captured and verified, unchanged and changed;    *|
|*  - unverified-modules: modules built operation by operation that no        *|
|*    verifier has seen, and a module nested in a module, given to every      *|
|*    entry point that takes one;                                             *|
|*  - lowered-access: the examples' kernels' argument access, before and     *|
|*    after the default pipeline;                                             *|
|*  - deep-trees: trees, and arrays, pointers and data structs nested, at    *|
|*    and past the depth the text and bytecode read;                          *|
|*  - threaded-types: type constructors from threads on fresh contexts.       *|
|* The second argument is the examples folder, the third the pipeline text.   *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#include "CAPITestSupport.h"

#include "mlir-c/BuiltinAttributes.h"
#include "mlir-c/BuiltinTypes.h"
#include "mlir-c/IR.h"
#include "mlir-c/Pass.h"

#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char *examplesDir = NULL;
static const char *pipelineText = NULL;

/*===--- Snapshots of split kernels ---------------------------------------===*/

/* `example` through the default pipeline, in `ctx`. */
static MlirModule lowerExample(MlirContext ctx, const char *example) {
  char path[4096];
  snprintf(path, sizeof(path), "%s/%s", examplesDir, example);
  char *source = readFile(path);
  CHECK(source != NULL);
  MlirModule module = mlirModuleCreateParse(ctx, str(source ? source : ""));
  free(source);
  CHECK(!mlirModuleIsNull(module));
  MlirPassManager pm = mlirPassManagerCreate(ctx);
  Text errors = {NULL, 0, 0};
  CHECK(mlirLogicalResultIsSuccess(
      mlirParsePassPipeline(mlirPassManagerGetAsOpPassManager(pm),
                            str(pipelineText), appendText, &errors)));
  clearText(&errors);
  CHECK(mlirLogicalResultIsSuccess(
      mlirPassManagerRunOnOp(pm, mlirModuleGetOperation(module))));
  mlirPassManagerDestroy(pm);
  return module;
}

static void testSplitSnapshot(void) {
  velkirRegisterAllPasses();
  static const char *const examples[] = {"vector_kernel.mlir",
                                         "cube_kernel.mlir", "simt_kernel.mlir",
                                         "mixed_kernel.mlir"};
  for (size_t i = 0; i < sizeof(examples) / sizeof(examples[0]); ++i) {
    MlirContext ctx = createContext();
    MlirModule module = lowerExample(ctx, examples[i]);
    MlirOperation moduleOp = mlirModuleGetOperation(module);
    VelkirTargetBufferSync snapshot = velkirCaptureTargetBufferSync(moduleOp);
    CHECK(snapshot != NULL);
    /* Unchanged, it verifies, and again. */
    CHECK(velkirVerifyTargetBufferSync(snapshot, moduleOp));
    CHECK(velkirVerifyTargetBufferSync(snapshot, moduleOp));
    if (diagnostics.length)
      fprintf(stderr, "%s: %s", examples[i], diagnostics.text);
    CHECK(diagnostics.length == 0);
    velkirDestroyTargetBufferSync(snapshot);
    mlirModuleDestroy(module);
    mlirContextDestroy(ctx);
  }

  /* The split mixed kernel, changed: a lost release of a Buffer, then a
   * lost member of the group. */
  MlirContext ctx = createContext();
  MlirModule module = lowerExample(ctx, "mixed_kernel.mlir");
  MlirOperation moduleOp = mlirModuleGetOperation(module);
  CHECK(!mlirOperationIsNull(findSymbol(module, "mmbias_aic")));
  CHECK(!mlirOperationIsNull(findSymbol(module, "mmbias_aiv")));
  VelkirTargetBufferSync snapshot = velkirCaptureTargetBufferSync(moduleOp);
  CHECK(snapshot != NULL);
  CHECK(velkirVerifyTargetBufferSync(snapshot, moduleOp));

  MlirOperation release =
      findOperation(findSymbol(module, "mmbias_aiv"), "orvvec.release_buf");
  CHECK(!mlirOperationIsNull(release));
  if (!mlirOperationIsNull(release))
    mlirOperationDestroy(release);
  clearText(&diagnostics);
  CHECK(!velkirVerifyTargetBufferSync(snapshot, moduleOp));
  CHECK(diagnosed("target Buffer verification lost an access or "
                  "synchronization event"));

  velkirDestroyTargetBufferSync(snapshot);
  mlirModuleDestroy(module);

  module = lowerExample(ctx, "mixed_kernel.mlir");
  moduleOp = mlirModuleGetOperation(module);
  snapshot = velkirCaptureTargetBufferSync(moduleOp);
  CHECK(snapshot != NULL);
  MlirOperation member = findSymbol(module, "mmbias_aic");
  CHECK(!mlirOperationIsNull(member));
  if (!mlirOperationIsNull(member))
    mlirOperationDestroy(member);
  clearText(&diagnostics);
  CHECK(!velkirVerifyTargetBufferSync(snapshot, moduleOp));
  CHECK(diagnosed("target Buffer verification lost a checked kernel"));

  velkirDestroyTargetBufferSync(snapshot);
  mlirModuleDestroy(module);
  mlirContextDestroy(ctx);
}

/*===--- Argument access of lowered kernels -------------------------------===*/

/* The access codes of kernel `name` in `module` (read 1, write 2) equal
 * `expected`, of `count` arguments. */
static void checkAccess(MlirModule module, const char *name, intptr_t count,
                        const int32_t *expected) {
  MlirOperation kernel = findSymbol(module, name);
  CHECK(!mlirOperationIsNull(kernel));
  if (mlirOperationIsNull(kernel))
    return;
  int32_t access[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  CHECK(velkirInferKernelArgumentAccess(kernel, count, access));
  for (intptr_t i = 0; i < count; ++i)
    if (access[i] != expected[i]) {
      fprintf(stderr, "%s: argument %d has access %d, expected %d\n", name,
              (int)i, access[i], expected[i]);
      CHECK(access[i] == expected[i]);
    }
}

static void testLoweredAccess(void) {
  velkirRegisterAllPasses();
  /* Every kernel of the examples gives the same answer before and after the
   * default pipeline; the halves of the split mixed kernel each the part
   * it accesses (the cube half reads the matrices, the vector half reads
   * the bias and writes the result). */
  static const struct {
    const char *example, *before, *after[2];
    intptr_t count;
    int32_t expected[2][4];
  } cases[] = {
      {"vector_kernel.mlir", "vadd", {"vadd", NULL}, 3, {{1, 1, 2}}},
      {"cube_kernel.mlir", "mm", {"mm", NULL}, 3, {{1, 1, 2}}},
      {"simt_kernel.mlir", "relu", {"relu", NULL}, 2, {{1, 2}}},
      {"mixed_kernel.mlir",
       "mmbias",
       {"mmbias_aic", "mmbias_aiv"},
       4,
       {{1, 1, 0, 0}, {0, 0, 1, 2}}},
  };
  for (size_t c = 0; c < sizeof(cases) / sizeof(cases[0]); ++c) {
    MlirContext ctx = createContext();
    char path[4096];
    snprintf(path, sizeof(path), "%s/%s", examplesDir, cases[c].example);
    char *source = readFile(path);
    CHECK(source != NULL);
    MlirModule module = mlirModuleCreateParse(ctx, str(source ? source : ""));
    free(source);
    CHECK(!mlirModuleIsNull(module));
    int32_t whole[4] = {0, 0, 0, 0};
    for (int half = 0; half < 2; ++half)
      for (intptr_t i = 0; i < cases[c].count; ++i)
        whole[i] |= cases[c].expected[half][i];
    checkAccess(module, cases[c].before, cases[c].count, whole);
    mlirModuleDestroy(module);
    module = lowerExample(ctx, cases[c].example);
    for (int half = 0; half < 2 && cases[c].after[half]; ++half)
      checkAccess(module, cases[c].after[half], cases[c].count,
                  cases[c].expected[half]);
    mlirModuleDestroy(module);
    mlirContextDestroy(ctx);
  }
}

/*===--- Modules no verifier has seen -------------------------------------===*/

/* A block holding `op` and a func.return, in a region of its own. */
static MlirRegion bodyOf(MlirContext ctx, MlirOperation op) {
  MlirLocation loc = mlirLocationUnknownGet(ctx);
  MlirRegion region = mlirRegionCreate();
  MlirBlock block = mlirBlockCreate(0, NULL, NULL);
  mlirRegionAppendOwnedBlock(region, block);
  if (!mlirOperationIsNull(op))
    mlirBlockAppendOwnedOperation(block, op);
  MlirOperationState ret = mlirOperationStateGet(str("func.return"), loc);
  mlirBlockAppendOwnedOperation(block, mlirOperationCreate(&ret));
  return region;
}

/* A func.func `name` of no arguments with `marker` and the body `op`. */
static MlirOperation buildFunction(MlirContext ctx, const char *name,
                                   const char *marker, MlirOperation op) {
  MlirLocation loc = mlirLocationUnknownGet(ctx);
  MlirOperationState state = mlirOperationStateGet(str("func.func"), loc);
  MlirNamedAttribute attributes[3] = {
      mlirNamedAttributeGet(mlirIdentifierGet(ctx, str("sym_name")),
                            mlirStringAttrGet(ctx, str(name))),
      mlirNamedAttributeGet(
          mlirIdentifierGet(ctx, str("function_type")),
          mlirTypeAttrGet(mlirFunctionTypeGet(ctx, 0, NULL, 0, NULL))),
      mlirNamedAttributeGet(mlirIdentifierGet(ctx, str(marker)),
                            mlirUnitAttrGet(ctx)),
  };
  mlirOperationStateAddAttributes(&state, 3, attributes);
  MlirRegion body = bodyOf(ctx, op);
  mlirOperationStateAddOwnedRegions(&state, 1, &body);
  return mlirOperationCreate(&state);
}

/* Each entry point that reads `moduleOp` refuses it after a diagnostic
 * holding the text given for it: the translation (handing out no text),
 * the capture, and the verification against a snapshot of an empty
 * module. */
static void checkRefusedByEntryPoints(MlirContext ctx, MlirOperation moduleOp,
                                      const char *translation,
                                      const char *capture,
                                      const char *verification) {
  Text out = {NULL, 0, 0};
  clearText(&diagnostics);
  CHECK(!velkirTranslateToOrvaneC(moduleOp, appendText, &out));
  CHECK(out.length == 0);
  CHECK(diagnosed(translation));
  clearText(&out);
  clearText(&diagnostics);
  CHECK(velkirCaptureTargetBufferSync(moduleOp) == NULL);
  CHECK(diagnosed(capture));
  MlirModule empty = mlirModuleCreateParse(ctx, str("module {}"));
  VelkirTargetBufferSync snapshot =
      velkirCaptureTargetBufferSync(mlirModuleGetOperation(empty));
  CHECK(snapshot != NULL);
  clearText(&diagnostics);
  CHECK(!velkirVerifyTargetBufferSync(snapshot, moduleOp));
  CHECK(diagnosed(verification));
  velkirDestroyTargetBufferSync(snapshot);
  mlirModuleDestroy(empty);
}

static void testUnverifiedModules(void) {
  MlirContext ctx = createContext();
  mlirContextGetOrLoadDialect(ctx, str("velkir"));
  mlirContextGetOrLoadDialect(ctx, str("func"));
  mlirContextGetOrLoadDialect(ctx, str("arith"));
  MlirLocation loc = mlirLocationUnknownGet(ctx);

  /* A host function launching with a block count but no callee. */
  MlirOperationState constant =
      mlirOperationStateGet(str("arith.constant"), loc);
  MlirType i64 = mlirIntegerTypeGet(ctx, 64);
  MlirNamedAttribute value = mlirNamedAttributeGet(
      mlirIdentifierGet(ctx, str("value")), mlirIntegerAttrGet(i64, 8));
  mlirOperationStateAddAttributes(&constant, 1, &value);
  mlirOperationStateAddResults(&constant, 1, &i64);
  MlirOperation blocks = mlirOperationCreate(&constant);
  MlirOperationState launchState =
      mlirOperationStateGet(str("velkir.kernel_launch"), loc);
  MlirValue count = mlirOperationGetResult(blocks, 0);
  mlirOperationStateAddOperands(&launchState, 1, &count);
  MlirOperation launch = mlirOperationCreate(&launchState);
  CHECK(!mlirOperationIsNull(launch));
  MlirOperation host = buildFunction(ctx, "h", "velkir.host", launch);
  MlirBlock hostBlock =
      mlirRegionGetFirstBlock(mlirOperationGetRegion(host, 0));
  mlirBlockInsertOwnedOperation(hostBlock, 0, blocks);
  MlirOperation kernel =
      buildFunction(ctx, "k", "velkir.device", (MlirOperation){NULL});

  MlirModule module = mlirModuleCreateEmpty(loc);
  MlirBlock body = mlirModuleGetBody(module);
  mlirBlockAppendOwnedOperation(body, kernel);
  mlirBlockAppendOwnedOperation(body, host);
  MlirOperation moduleOp = mlirModuleGetOperation(module);
  clearText(&diagnostics);
  CHECK(!mlirOperationVerify(moduleOp));
  CHECK(diagnostics.length != 0);

  /* Each entry point refuses it after the verifier's diagnostic (a
   * snapshot of a verified module does not verify it once it is broken). */
  checkRefusedByEntryPoints(ctx, moduleOp, "requires attribute 'callee'",
                            "requires attribute 'callee'",
                            "requires attribute 'callee'");

  /* A kernel function whose body an unverified operation breaks: an
   * arith.addi without operands. */
  MlirOperationState add = mlirOperationStateGet(str("arith.addi"), loc);
  mlirOperationStateAddResults(&add, 1, &i64);
  MlirOperation function =
      buildFunction(ctx, "f", "velkir.device", mlirOperationCreate(&add));
  clearText(&diagnostics);
  CHECK(!velkirInferKernelArgumentAccess(function, 0, NULL));
  CHECK(diagnosed("expected 2 operands"));
  mlirOperationDestroy(function);

  mlirModuleDestroy(module);

  /* A module holding another one: each entry point that reads a module's
   * functions refuses it rather than report success with nothing read. */
  MlirModule outer = mlirModuleCreateParse(
      ctx, str("module { module { func.func @k() attributes "
               "{velkir.core = \"aiv\", velkir.device} { return } } }"));
  CHECK(!mlirModuleIsNull(outer));
  checkRefusedByEntryPoints(
      ctx, mlirModuleGetOperation(outer),
      "OrvaneC translation reads the functions of the module it is given, "
      "not of a module nested in it",
      "Buffer synchronization capture reads the functions",
      "Buffer synchronization verification reads the functions");
  mlirModuleDestroy(outer);
  mlirContextDestroy(ctx);
}

/*===--- Deep trees -------------------------------------------------------===*/

/* A shape leaf wrapped in `levels` single-child nodes, or null when a
 * constructor refused. */
static MlirType wrapLeaf(MlirContext ctx, int levels) {
  MlirType node = velkirShapeTypeGet(ctx, 0, NULL, 7);
  for (int i = 0; i < levels && !mlirTypeIsNull(node); ++i)
    node = velkirShapeTypeGet(ctx, 1, &node, 0);
  return node;
}

static void testDeepTrees(void) {
  MlirContext ctx = createContext();

  /* 512 levels below the root build, print and parse back. */
  MlirType deepest = wrapLeaf(ctx, 512);
  CHECK(!mlirTypeIsNull(deepest));
  Text text = {NULL, 0, 0};
  mlirTypePrint(deepest, appendText, &text);
  clearText(&diagnostics);
  MlirType parsed = mlirTypeParseGet(ctx, str(textString(&text)));
  CHECK(mlirTypeEqual(parsed, deepest));
  CHECK(diagnostics.length == 0);

  /* And from bytecode, as the type of a function's argument. */
  Text source = {NULL, 0, 0};
  appendText(str("func.func private @f("), &source);
  appendText(str(textString(&text)), &source);
  appendText(str(")"), &source);
  MlirModule holder = mlirModuleCreateParse(ctx, str(source.text));
  clearText(&source);
  CHECK(!mlirModuleIsNull(holder));
  Text bytecode = {NULL, 0, 0};
  mlirOperationWriteBytecode(mlirModuleGetOperation(holder), appendText,
                             &bytecode);
  MlirModule reread = mlirModuleCreateParse(
      ctx, mlirStringRefCreate(bytecode.text, bytecode.length));
  CHECK(!mlirModuleIsNull(reread));
  if (!mlirModuleIsNull(reread)) {
    MlirOperation function =
        mlirBlockGetFirstOperation(mlirModuleGetBody(reread));
    MlirType type = mlirTypeAttrGetValue(
        mlirOperationGetAttributeByName(function, str("function_type")));
    CHECK(mlirTypeEqual(mlirFunctionTypeGetInput(type, 0), deepest));
    mlirModuleDestroy(reread);
  }
  CHECK(diagnostics.length == 0);
  clearText(&bytecode);
  mlirModuleDestroy(holder);
  clearText(&text);

  /* One more level is refused without a diagnostic, as is a shared
   * subtree below such a node: the depth counts, not the size. */
  MlirType node = deepest;
  CHECK(mlirTypeIsNull(velkirShapeTypeGet(ctx, 1, &node, 0)));
  MlirType pair[2] = {wrapLeaf(ctx, 200), deepest};
  CHECK(mlirTypeIsNull(velkirShapeTypeGet(ctx, 2, pair, 0)));
  CHECK(diagnostics.length == 0);

  /* Wide sharing stays cheap: 60 levels of a node holding its child twice
   * (2^60 leaves, 61 distinct nodes). */
  MlirType shared = velkirStrideTypeGet(ctx, 0, NULL, 1);
  for (int i = 0; i < 60; ++i) {
    MlirType twice[2] = {shared, shared};
    shared = velkirStrideTypeGet(ctx, 2, twice, 0);
  }
  CHECK(!mlirTypeIsNull(shared));

  /* The same for tiles and coordinates, which build their trees alike. */
  MlirType tile = velkirTileTypeGet(ctx, 0, NULL, 1);
  MlirType coord = velkirCoordTypeGet(ctx, 0, NULL, 1);
  for (int i = 0; i < 512; ++i) {
    tile = velkirTileTypeGet(ctx, 1, &tile, 0);
    coord = velkirCoordTypeGet(ctx, 1, &coord, 0);
  }
  CHECK(!mlirTypeIsNull(tile) && !mlirTypeIsNull(coord));
  CHECK(mlirTypeIsNull(velkirTileTypeGet(ctx, 1, &tile, 0)));
  CHECK(mlirTypeIsNull(
      velkirTileTypeGetWithAlignment(ctx, 1, &tile, 0, 0, NULL)));
  CHECK(mlirTypeIsNull(velkirCoordTypeGet(ctx, 1, &coord, 0)));
  mlirContextDestroy(ctx);
}

/*===--- Nested velkir types ---------------------------------------------===*/

/* `inner` held once more by constructor `kind`: 0 an array, 1 a pointer, 2
 * a data struct of one field. */
static MlirType holdOnce(MlirContext ctx, int kind, MlirType inner) {
  if (kind == 0)
    return velkirArrayTypeGet(ctx, 2, inner);
  if (kind == 1)
    return velkirPointerTypeGet(ctx, 0, inner);
  MlirStringRef name = str("a");
  int64_t offset = 0;
  return velkirDataStructTypeGet(ctx, str("S"), 1, &name, &inner, &offset, 4,
                                 4);
}

static void testNestedTypes(void) {
  MlirContext ctx = createContext();
  /* Arrays and pointers build up to the depth the type parser reads, 32
   * levels, and print text that parses back; data structs, which a module
   * writes as aliases read one by one, build up to 512 levels. One level
   * more is refused with a diagnostic, and a long run of attempts past it
   * neither builds nor exhausts the stack printing. */
  static const struct {
    int kind, levels, parses;
    const char *message;
  } cases[] = {
      {0, 32, 1, "velkir types nest too deeply (more than 32 levels)"},
      {1, 32, 1, "velkir types nest too deeply (more than 32 levels)"},
      {2, 512, 0, "(more than 512 levels, data-struct aliases included)"},
  };
  for (size_t c = 0; c < sizeof(cases) / sizeof(cases[0]); ++c) {
    MlirType type = mlirF32TypeGet(ctx);
    int built = 0;
    clearText(&diagnostics);
    for (int level = 0; level < 100000; ++level) {
      MlirType next = holdOnce(ctx, cases[c].kind, type);
      if (mlirTypeIsNull(next))
        break;
      type = next;
      ++built;
    }
    CHECK(built == cases[c].levels);
    CHECK(diagnosed(cases[c].message));
    Text text = {NULL, 0, 0};
    mlirTypePrint(type, appendText, &text);
    CHECK(text.length != 0);
    if (cases[c].parses) {
      clearText(&diagnostics);
      CHECK(mlirTypeEqual(mlirTypeParseGet(ctx, str(textString(&text))), type));
      CHECK(diagnostics.length == 0);
    }
    clearText(&text);
  }
  mlirContextDestroy(ctx);
}

/*===--- Types from threads -----------------------------------------------===*/

enum { kThreads = 8, kContexts = 50 };

typedef struct {
  MlirContext ctx;
  int ok;
} Job;

static void *buildTypes(void *userData) {
  Job *job = (Job *)userData;
  MlirType leaf = velkirShapeTypeGet(job->ctx, 0, NULL, 4);
  MlirType node = velkirShapeTypeGet(job->ctx, 1, &leaf, 0);
  MlirType scale = velkirFP8E8M0TypeGet(job->ctx);
  MlirType pointer =
      velkirPointerTypeGet(job->ctx, 0, mlirF16TypeGet(job->ctx));
  job->ok = !mlirTypeIsNull(node) && !mlirTypeIsNull(scale) &&
            !mlirTypeIsNull(pointer);
  return NULL;
}

static void testThreadedTypes(void) {
  for (int round = 0; round < kContexts; ++round) {
    /* A fresh context whose registry holds velkir; nothing is loaded. */
    MlirContext ctx = mlirContextCreate();
    MlirDialectRegistry registry = mlirDialectRegistryCreate();
    velkirRegisterDialects(registry);
    mlirContextAppendDialectRegistry(ctx, registry);
    mlirDialectRegistryDestroy(registry);
    pthread_t threads[kThreads];
    Job jobs[kThreads];
    for (int i = 0; i < kThreads; ++i) {
      jobs[i].ctx = ctx;
      jobs[i].ok = 0;
      CHECK(pthread_create(&threads[i], NULL, buildTypes, &jobs[i]) == 0);
    }
    for (int i = 0; i < kThreads; ++i) {
      pthread_join(threads[i], NULL);
      CHECK(jobs[i].ok);
    }
    mlirContextDestroy(ctx);
  }
}

/*===--- Driver -----------------------------------------------------------===*/

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s <group> [examples-dir pipeline]\n", argv[0]);
    return 2;
  }
  if (argc > 3) {
    examplesDir = argv[2];
    pipelineText = argv[3];
  }
  const char *group = argv[1];
  if (!strcmp(group, "split-snapshot") && examplesDir)
    testSplitSnapshot();
  else if (!strcmp(group, "lowered-access") && examplesDir)
    testLoweredAccess();
  else if (!strcmp(group, "unverified-modules"))
    testUnverifiedModules();
  else if (!strcmp(group, "deep-trees")) {
    testDeepTrees();
    testNestedTypes();
  }
  else if (!strcmp(group, "threaded-types"))
    testThreadedTypes();
  else {
    fprintf(stderr, "unknown group %s\n", group);
    return 2;
  }
  clearText(&diagnostics);
  if (failures)
    fprintf(stderr, "%d check(s) failed\n", failures);
  return failures ? 1 : 0;
}
