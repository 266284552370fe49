/*===- CAPITestSupport.h - shared pieces of the C API tests ---------------===*\
|*                                                                            *|
|* What the C API test programs share: the check counter, a growable text     *|
|* buffer for the callbacks that hand out text, the record of a context's     *|
|* diagnostics, a context holding the system's dialects, reading a file and   *|
|* finding operations in a module. Plain C, included by one program each.    *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef TOLVERNDSL_TEST_CAPI_CAPITESTSUPPORT_H
#define TOLVERNDSL_TEST_CAPI_CAPITESTSUPPORT_H

#include "capi/Velkir.h"

#include "mlir-c/BuiltinAttributes.h"
#include "mlir-c/Diagnostics.h"
#include "mlir-c/IR.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int failures = 0;

#define CHECK(cond)                                                            \
  do {                                                                         \
    if (!(cond)) {                                                             \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                              \
    }                                                                          \
  } while (0)

static inline MlirStringRef str(const char *text) {
  return mlirStringRefCreateFromCString(text);
}

/*===--- Text and diagnostics ---------------------------------------------===*/

/* A text of any length, and how many chunks it was handed in. Starts as
 * {NULL, 0, 0}; clearText frees it and starts it again. */
typedef struct {
  char *text;
  size_t length;
  int calls;
} Text;

static inline void appendText(MlirStringRef chunk, void *userData) {
  Text *text = (Text *)userData;
  ++text->calls;
  char *grown = (char *)realloc(text->text, text->length + chunk.length + 1);
  if (!grown) {
    CHECK(grown != NULL);
    return;
  }
  memcpy(grown + text->length, chunk.data, chunk.length);
  text->length += chunk.length;
  grown[text->length] = '\0';
  text->text = grown;
}

static inline void clearText(Text *text) {
  free(text->text);
  text->text = NULL;
  text->length = 0;
  text->calls = 0;
}

/* The text as a C string; empty before anything was appended. */
static inline const char *textString(const Text *text) {
  return text->text ? text->text : "";
}

/* Every diagnostic of the contexts made by createContext, one a line. */
static Text diagnostics;

static inline MlirLogicalResult recordDiagnostic(MlirDiagnostic diagnostic,
                                                 void *userData) {
  (void)userData;
  mlirDiagnosticPrint(diagnostic, appendText, &diagnostics);
  appendText(str("\n"), &diagnostics);
  return mlirLogicalResultSuccess();
}

static inline int diagnosed(const char *needle) {
  return strstr(textString(&diagnostics), needle) != NULL;
}

/* A context whose registry holds the system's dialects, reporting to
 * `diagnostics`, which starts empty. */
static inline MlirContext createContext(void) {
  MlirDialectRegistry registry = mlirDialectRegistryCreate();
  velkirRegisterDialects(registry);
  MlirContext ctx = mlirContextCreateWithRegistry(registry, false);
  mlirDialectRegistryDestroy(registry);
  mlirContextAttachDiagnosticHandler(ctx, recordDiagnostic, NULL, NULL);
  clearText(&diagnostics);
  return ctx;
}

/*===--- Files and modules ------------------------------------------------===*/

/* The contents of `path`, to be freed, or null if it cannot be opened. */
static inline char *readFile(const char *path) {
  FILE *file = fopen(path, "rb");
  if (!file)
    return NULL;
  fseek(file, 0, SEEK_END);
  long size = ftell(file);
  fseek(file, 0, SEEK_SET);
  char *data = (char *)malloc((size_t)size + 1);
  size_t read = fread(data, 1, (size_t)size, file);
  data[read] = '\0';
  fclose(file);
  return data;
}

/* The top-level operation of `module` whose sym_name is `name`. */
static inline MlirOperation findSymbol(MlirModule module, const char *name) {
  MlirBlock body = mlirModuleGetBody(module);
  for (MlirOperation op = mlirBlockGetFirstOperation(body);
       !mlirOperationIsNull(op); op = mlirOperationGetNextInBlock(op)) {
    MlirAttribute symName =
        mlirOperationGetAttributeByName(op, str("sym_name"));
    if (mlirAttributeIsNull(symName))
      continue;
    MlirStringRef value = mlirStringAttrGetValue(symName);
    if (value.length == strlen(name) &&
        memcmp(value.data, name, value.length) == 0)
      return op;
  }
  MlirOperation none = {NULL};
  return none;
}

/* The first operation named `name` below a walk's root. */
typedef struct {
  const char *name;
  MlirOperation found;
} Search;

static inline MlirWalkResult findNamed(MlirOperation op, void *userData) {
  Search *search = (Search *)userData;
  MlirStringRef name = mlirIdentifierStr(mlirOperationGetName(op));
  if (name.length == strlen(search->name) &&
      memcmp(name.data, search->name, name.length) == 0) {
    search->found = op;
    return MlirWalkResultInterrupt;
  }
  return MlirWalkResultAdvance;
}

static inline MlirOperation findOperation(MlirOperation root,
                                          const char *name) {
  Search search = {name, {NULL}};
  mlirOperationWalk(root, findNamed, &search, MlirWalkPreOrder);
  return search.found;
}

#endif /* TOLVERNDSL_TEST_CAPI_CAPITESTSUPPORT_H */
