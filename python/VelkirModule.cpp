//===- VelkirModule.cpp - the _velkir extension module --------------------===//
//
// The Python door to the compiler: a pipeline run that names the pass that
// failed, translation of a lowered module to OrvaneC text, kernel argument access inference, the target buffer
// synchronization snapshot, the type predicates, physical-layout derivation
// and the 18 type classes. Everything goes through the C API of
// libTOLVERNDSLPythonCAPI; MLIR objects cross as the capsules of the
// `tolverndsl._mlir` bindings. The module keeps no state of its own, and every
// call holds the interpreter lock throughout.
//
//===----------------------------------------------------------------------===//

#include "TypeClasses.h"

#include "capi/Velkir.h"

#include "mlir-c/BuiltinAttributes.h"

#include <memory>
#include <string>
#include <vector>

namespace py = pybind11;
using namespace tolverndsl::python;

namespace {

/// A captured target buffer synchronization. Owns the snapshot handle and a
/// strong reference to the Python Context of the module it was captured
/// from: the captured state describes that context's IR, so the context must
/// outlive the handle. The handle goes first, then the reference.
class TargetBufferSyncSnapshot {
public:
  TargetBufferSyncSnapshot(VelkirTargetBufferSync handle, py::object context,
                           MlirContext nativeContext)
      : handle(handle), context(std::move(context)),
        nativeContext(nativeContext) {}
  TargetBufferSyncSnapshot(const TargetBufferSyncSnapshot &) = delete;
  TargetBufferSyncSnapshot &
  operator=(const TargetBufferSyncSnapshot &) = delete;
  ~TargetBufferSyncSnapshot() { velkirDestroyTargetBufferSync(handle); }

  VelkirTargetBufferSync get() const { return handle; }
  /// The MLIR context of the captured module (kept alive by `context`).
  MlirContext getContext() const { return nativeContext; }

private:
  VelkirTargetBufferSync handle;
  py::object context;
  MlirContext nativeContext;
};

void appendToString(MlirStringRef text, void *userData) {
  static_cast<std::string *>(userData)->append(text.data, text.length);
}

std::unique_ptr<TargetBufferSyncSnapshot>
captureTargetBufferSync(const py::object &operation) {
  MlirOperation handle = py::cast<MlirOperation>(operation);
  // The context is read before the capture: an argument that has none (a
  // bare capsule) fails here, before capture stamps its markers on the
  // module or makes a handle.
  py::object context = operation.attr("context");
  VelkirTargetBufferSync snapshot = velkirCaptureTargetBufferSync(handle);
  if (!snapshot)
    throw py::value_error("cannot capture target Buffer synchronization");
  try {
    return std::make_unique<TargetBufferSyncSnapshot>(
        snapshot, std::move(context), mlirOperationGetContext(handle));
  } catch (...) {
    velkirDestroyTargetBufferSync(snapshot);
    throw;
  }
}

/// Taken by pointer so that `None` reaches the body, where it fails as a
/// reference cast does (RuntimeError); pybind11 would turn a failed
/// reference cast during argument matching into its TypeError.
void verifyTargetBufferSync(const TargetBufferSyncSnapshot *snapshot,
                            MlirOperation operation) {
  if (!snapshot)
    throw std::runtime_error(
        "Unable to cast None to a _TargetBufferSyncSnapshot reference");
  if (!mlirContextEqual(mlirOperationGetContext(operation),
                        snapshot->getContext()))
    throw py::value_error("_verify_target_buffer_sync: operation belongs to "
                          "another MLIR context");
  if (!velkirVerifyTargetBufferSync(snapshot->get(), operation))
    throw py::value_error("target Buffer synchronization refinement failed");
}

/// One access code per argument of a kernel function: 0 none, 1 read,
/// 2 write, 3 both. Only tensor arguments are ever marked; an access through
/// a pointer or channel argument leaves its code 0.
py::list inferKernelArgumentAccess(MlirOperation function) {
  if (mlirOperationGetNumRegions(function) != 1)
    throw py::value_error("expected a materialized kernel function");
  MlirBlock entry =
      mlirRegionGetFirstBlock(mlirOperationGetRegion(function, 0));
  if (mlirBlockIsNull(entry))
    throw py::value_error("kernel function has no entry block");
  intptr_t numArguments = mlirBlockGetNumArguments(entry);
  std::vector<int32_t> access(numArguments, 0);
  if (!velkirInferKernelArgumentAccess(function, numArguments, access.data()))
    throw py::value_error("cannot infer kernel Tensor argument effects");
  py::list result;
  for (int32_t code : access)
    result.append(code);
  return result;
}

py::str translateToOrvaneC(MlirOperation module) {
  std::string text;
  if (!velkirTranslateToOrvaneC(module, appendToString, &text))
    throw std::runtime_error("Translation to OrvaneC failed");
  PyObject *decoded = PyUnicode_DecodeUTF8(
      text.data(), static_cast<Py_ssize_t>(text.size()), /*errors=*/"strict");
  if (!decoded)
    throw py::error_already_set();
  return py::reinterpret_steal<py::str>(decoded);
}

/// Runs the pipeline of `passManager` on `operation`: None when it
/// succeeds; otherwise (pass name, "@symbol" of the operation it failed on or
/// None), the pass whose error the run reported first. The name is None too
/// when no pass failed (the pipeline is anchored on another operation); the
/// symbol is None for a pass on `operation` itself or on an operation
/// without a name.
py::object runPassManager(MlirPassManager passManager,
                          MlirOperation operation) {
  struct Failure {
    MlirOperation root;
    py::object passName = py::none();
    py::object symbol = py::none();
  } failure{operation};
  auto record = [](MlirStringRef passName, MlirOperation failed,
                   void *userData) {
    auto *into = static_cast<Failure *>(userData);
    into->passName = py::str(passName.data, passName.length);
    MlirAttribute name = mlirOperationGetAttributeByName(
        failed, mlirStringRefCreateFromCString("sym_name"));
    if (mlirOperationEqual(failed, into->root) || mlirAttributeIsNull(name) ||
        !mlirAttributeIsAString(name))
      return;
    // Printed as a symbol reference: `@name`, quoted when it is not a bare
    // identifier.
    std::string text;
    mlirAttributePrint(
        mlirFlatSymbolRefAttrGet(mlirOperationGetContext(failed),
                                 mlirStringAttrGetValue(name)),
        appendToString, &text);
    into->symbol = py::str(text);
  };
  if (mlirLogicalResultIsSuccess(velkirRunPassManagerNamingFailure(
          passManager, operation, record, &failure)))
    return py::none();
  return py::make_tuple(failure.passName, failure.symbol);
}

py::object derivePhysicalLayout(MlirType pointer, MlirType logicalLayout,
                                uint32_t layoutMapKind, int64_t n1Pad,
                                MlirContext context) {
  requireContext(context, pointer, "derive_physical_layout", "pointer");
  requireContext(context, logicalLayout, "derive_physical_layout",
                 "logical_layout");
  MlirType layout = velkirDerivePhysicalLayout(context, pointer, logicalLayout,
                                               layoutMapKind, n1Pad);
  if (mlirTypeIsNull(layout))
    throw py::value_error(
        "Cannot derive physical layout for the supplied Tensor contract");
  return py::cast(layout);
}

} // namespace

PYBIND11_MODULE(_velkir, m) {
  m.doc() = "VELKIR Python Extension";

  py::class_<TargetBufferSyncSnapshot>(m, "_TargetBufferSyncSnapshot");

  m.def("_capture_target_buffer_sync", &captureTargetBufferSync);
  m.def("_verify_target_buffer_sync", &verifyTargetBufferSync);
  m.def("infer_kernel_argument_access", &inferKernelArgumentAccess);
  m.def("run_pass_manager", &runPassManager, py::arg("pass_manager"),
        py::arg("operation"),
        "Run a PassManager's pipeline on an operation: None on success, "
        "else (pass name, function symbol or None) of the pass whose error "
        "the run reported first.");
  m.def("translate_to_orvanec", &translateToOrvaneC,
        "Translate a lowered MLIR ModuleOp to OrvaneC C++ source code.");

  // The array type has no module-level predicate; its class has its own.
  m.def("velkirTypeIsAShape", &velkirTypeIsAShape);
  m.def("velkirTypeIsAStride", &velkirTypeIsAStride);
  m.def("velkirTypeIsATile", &velkirTypeIsATile);
  m.def("velkirTypeIsACoord", &velkirTypeIsACoord);
  m.def("velkirTypeIsAPartitionTiler", &velkirTypeIsAPartitionTiler);
  m.def("velkirTypeIsALayout", &velkirTypeIsALayout);
  m.def("velkirTypeIsAFP8E8M0", &velkirTypeIsAFP8E8M0);
  m.def("velkirTypeIsAZuFloat8", &velkirTypeIsAZuFloat8);
  m.def("velkirTypeIsAFp4x2E2M1", &velkirTypeIsAFp4x2E2M1);
  m.def("velkirTypeIsAFp4x2E1M2", &velkirTypeIsAFp4x2E1M2);
  m.def("velkirTypeIsAInt4x2", &velkirTypeIsAInt4x2);
  m.def("velkirTypeIsAPointer", &velkirTypeIsAPointer);
  m.def("velkirTypeIsATensor", &velkirTypeIsATensor);
  m.def("velkirTypeIsACopyEngine", &velkirTypeIsACopyEngine);
  m.def("velkirTypeIsAChannel", &velkirTypeIsAChannel);
  m.def("velkirTypeIsADataStruct", &velkirTypeIsADataStruct);
  m.def("velkirTypeIsADataStructRef", &velkirTypeIsADataStructRef);

  m.def("derive_physical_layout", &derivePhysicalLayout, py::arg("pointer"),
        py::arg("logical_layout"), py::arg("layout_map_kind"),
        py::arg("n1_pad") = 0, py::arg("context") = py::none(),
        "Derive the canonical VELKIR physical layout in C++.");

  populateLayoutAlgebraTypes(m);
  populateStorageTypes(m);
  populateDataStructTypes(m);
}
