//===- StandInBindings.cpp - stand-in MLIR Python bindings ----------------===//
//
// A small stand-in for the MLIR Python bindings package `tolverndsl._mlir`,
// used by the tests of the extension modules `_velkir` and `_velkir_runtime`
// and by the main job's Python program (examples/compile_kernel.py); never
// shipped. It offers the upstream names those modules and their users touch
// (`ir.Context`, `ir.Module`, `ir.Operation`, `ir.Type`, `ir.TypeID`,
// `ir.register_type_caster`, `Context.attach_diagnostic_handler`,
// `Context.enable_multithreading`,
// `passmanager.PassManager`, ...) and nothing else.
//
// Everything goes through the MLIR C API exported by libTOLVERNDSLPythonCAPI,
// the library the extension modules link too, so that one process holds
// exactly one MLIR (one set of TypeIDs, one pass registry). Objects cross to
// the extension modules as the capsules of mlir-c/Bindings/Python/Interop.h.
//
// Lifetimes: a Context owns its MlirContext; every object made in a context
// holds a strong reference to the Python Context, or to the Module or
// Operation it was taken from, so that the IR it points into stays alive.
// Types and operations found through a capsule are given their Python Context
// through a live map from MlirContext to the Context object.
//
//===----------------------------------------------------------------------===//

#include "mlir-c/Bindings/Python/Interop.h"
#include "mlir-c/Diagnostics.h"
#include "mlir-c/IR.h"
#include "mlir-c/Pass.h"
#include "mlir-c/Support.h"

#include <pybind11/pybind11.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace py = pybind11;

namespace {

//===----------------------------------------------------------------------===//
// Shared helpers
//===----------------------------------------------------------------------===//

void appendToString(MlirStringRef text, void *userData) {
  static_cast<std::string *>(userData)->append(text.data, text.length);
}

MlirStringRef toStringRef(const std::string &text) {
  return mlirStringRefCreate(text.data(), text.size());
}

class PyContext;

/// MlirContext -> the Python Context that owns it. Entries are borrowed: a
/// Context removes itself when it is destroyed. Never freed, so that no
/// destructor runs after the interpreter is gone.
std::unordered_map<void *, PyContext *> &liveContexts() {
  static auto *map = new std::unordered_map<void *, PyContext *>();
  return *map;
}

/// TypeID -> the caster registered for it with `register_type_caster`.
std::unordered_map<const void *, PyObject *> &typeCasters() {
  static auto *map = new std::unordered_map<const void *, PyObject *>();
  return *map;
}

/// The contexts entered with `with ctx:` on this thread, innermost last; each
/// entry holds a strong reference until its `__exit__`.
std::vector<PyObject *> &contextStack() {
  static thread_local auto *stack = new std::vector<PyObject *>();
  return *stack;
}

//===----------------------------------------------------------------------===//
// Context, DialectRegistry, Location
//===----------------------------------------------------------------------===//

class PyContext {
public:
  PyContext() : context(mlirContextCreate()) {
    liveContexts()[context.ptr] = this;
  }
  PyContext(const PyContext &) = delete;
  PyContext &operator=(const PyContext &) = delete;
  ~PyContext() {
    liveContexts().erase(context.ptr);
    mlirContextDestroy(context);
  }

  MlirContext get() const { return context; }

  /// The Python Context object of `context`; raises when the context was not
  /// made by these bindings.
  static py::object forContext(MlirContext context) {
    auto it = liveContexts().find(context.ptr);
    if (it == liveContexts().end())
      throw py::value_error("the MLIR context has no live Python Context");
    return py::cast(it->second, py::return_value_policy::reference);
  }

  /// The innermost entered context on this thread, or None.
  static py::object current() {
    auto &stack = contextStack();
    if (stack.empty())
      return py::none();
    return py::reinterpret_borrow<py::object>(stack.back());
  }

  /// `context` when given, else the current context; raises when neither.
  static py::object resolve(const py::object &context) {
    py::object resolved = context.is_none() ? current() : context;
    if (resolved.is_none())
      throw py::value_error("no context given and no current context");
    if (!py::isinstance<PyContext>(resolved))
      throw py::type_error("expected a Context");
    return resolved;
  }

private:
  MlirContext context;
};

MlirContext unwrapContext(const py::object &context) {
  return context.cast<PyContext &>().get();
}

class PyDialectRegistry {
public:
  PyDialectRegistry() : registry(mlirDialectRegistryCreate()) {}
  PyDialectRegistry(const PyDialectRegistry &) = delete;
  PyDialectRegistry &operator=(const PyDialectRegistry &) = delete;
  ~PyDialectRegistry() { mlirDialectRegistryDestroy(registry); }
  MlirDialectRegistry get() const { return registry; }

private:
  MlirDialectRegistry registry;
};

struct PyLocation {
  MlirLocation location;
  py::object context;
};

//===----------------------------------------------------------------------===//
// Diagnostics
//===----------------------------------------------------------------------===//

/// A diagnostic handed to a Python handler: a copy, because the engine's
/// diagnostic lives only during the call.
struct PyDiagnostic {
  MlirDiagnosticSeverity severity;
  PyLocation location;
  std::string message;
  py::tuple notes;
};

PyDiagnostic copyDiagnostic(MlirDiagnostic diagnostic,
                            const py::object &context) {
  PyDiagnostic copy{mlirDiagnosticGetSeverity(diagnostic),
                    PyLocation{mlirDiagnosticGetLocation(diagnostic), context},
                    std::string(), py::tuple()};
  mlirDiagnosticPrint(diagnostic, appendToString, &copy.message);
  intptr_t count = mlirDiagnosticGetNumNotes(diagnostic);
  py::tuple notes(count);
  for (intptr_t index = 0; index < count; ++index)
    notes[index] =
        py::cast(copyDiagnostic(mlirDiagnosticGetNote(diagnostic, index),
                                context));
  copy.notes = std::move(notes);
  return copy;
}

/// What the engine keeps for an attached Python handler. The context is
/// held by its handle, not by a reference to the Python Context, which
/// would keep the Context alive for as long as the handler is attached.
struct DiagnosticCallback {
  py::object callback;
  MlirContext context;
};

/// Calls the Python handler; the diagnostic counts as handled when it
/// returns true. An exception it raises is reported as unraisable and
/// leaves the diagnostic unhandled.
MlirLogicalResult callDiagnosticHandler(MlirDiagnostic diagnostic,
                                        void *userData) {
  py::gil_scoped_acquire gil;
  auto *state = static_cast<DiagnosticCallback *>(userData);
  // A context on its way out has no Python Context left to hand over.
  if (!liveContexts().count(state->context.ptr))
    return mlirLogicalResultFailure();
  try {
    py::object context = PyContext::forContext(state->context);
    bool handled =
        py::bool_(state->callback(copyDiagnostic(diagnostic, context)));
    return handled ? mlirLogicalResultSuccess() : mlirLogicalResultFailure();
  } catch (py::error_already_set &error) {
    error.discard_as_unraisable("diagnostic handler");
    return mlirLogicalResultFailure();
  }
}

/// The object `attach_diagnostic_handler` returns: `detach()` removes the
/// handler (once; the context's end removes it too).
class PyDiagnosticHandler {
public:
  PyDiagnosticHandler(MlirContext context, MlirDiagnosticHandlerID id)
      : context(context), id(id) {}
  void detach() {
    if (!attached)
      return;
    attached = false;
    if (liveContexts().count(context.ptr))
      mlirContextDetachDiagnosticHandler(context, id);
  }
  bool isAttached() const { return attached; }

private:
  MlirContext context;
  MlirDiagnosticHandlerID id;
  bool attached = true;
};

//===----------------------------------------------------------------------===//
// Module, Block, Operation
//===----------------------------------------------------------------------===//

class PyModule {
public:
  PyModule(MlirModule module, py::object context)
      : module(module), context(std::move(context)) {}
  PyModule(const PyModule &) = delete;
  PyModule &operator=(const PyModule &) = delete;
  // The module goes before the reference that keeps its context alive.
  ~PyModule() { mlirModuleDestroy(module); }
  MlirModule get() const { return module; }
  const py::object &getContext() const { return context; }

private:
  MlirModule module;
  py::object context;
};

class PyOperation {
public:
  /// `owner` keeps the IR alive: the Context for an operation owned by this
  /// object, else the object the operation was reached from.
  PyOperation(MlirOperation operation, py::object owner, bool owned)
      : operation(operation), owner(std::move(owner)), owned(owned) {}
  PyOperation(const PyOperation &) = delete;
  PyOperation &operator=(const PyOperation &) = delete;
  ~PyOperation() {
    if (owned)
      mlirOperationDestroy(operation);
  }
  MlirOperation get() const { return operation; }

private:
  MlirOperation operation;
  py::object owner;
  bool owned;
};

struct PyBlock {
  MlirBlock block;
  py::object owner;
};

py::list blockOperations(const PyBlock &block) {
  py::list result;
  for (MlirOperation op = mlirBlockGetFirstOperation(block.block);
       !mlirOperationIsNull(op); op = mlirOperationGetNextInBlock(op))
    result.append(py::cast(new PyOperation(op, block.owner, /*owned=*/false),
                           py::return_value_policy::take_ownership));
  return result;
}

std::string printOperation(MlirOperation op) {
  std::string text;
  mlirOperationPrint(op, appendToString, &text);
  return text;
}

//===----------------------------------------------------------------------===//
// Type and TypeID
//===----------------------------------------------------------------------===//

struct PyTypeID {
  MlirTypeID typeID;
};

class PyType {
public:
  PyType(MlirType type, py::object context)
      : type(type), context(std::move(context)) {}
  MlirType get() const { return type; }
  const py::object &getContext() const { return context; }

  static PyType fromHandle(MlirType type) {
    return PyType(type, PyContext::forContext(mlirTypeGetContext(type)));
  }

  std::string str() const {
    std::string text;
    mlirTypePrint(type, appendToString, &text);
    return text;
  }

private:
  MlirType type;
  py::object context;
};

/// The caster registered for `self`'s TypeID applied to `self`, or `self`.
py::object maybeDowncast(py::object self) {
  MlirTypeID typeID = mlirTypeGetTypeID(self.cast<PyType &>().get());
  auto it = typeCasters().find(typeID.ptr);
  if (it == typeCasters().end())
    return self;
  return py::reinterpret_borrow<py::object>(it->second)(self);
}

//===----------------------------------------------------------------------===//
// PassManager
//===----------------------------------------------------------------------===//

class PyPassManager {
public:
  PyPassManager(MlirPassManager passManager, py::object context)
      : passManager(passManager), context(std::move(context)) {}
  PyPassManager(const PyPassManager &) = delete;
  PyPassManager &operator=(const PyPassManager &) = delete;
  ~PyPassManager() { mlirPassManagerDestroy(passManager); }
  MlirPassManager get() const { return passManager; }

private:
  MlirPassManager passManager;
  py::object context;
};

//===----------------------------------------------------------------------===//
// The `ir` submodule
//===----------------------------------------------------------------------===//

void defineIR(py::module_ &m) {
  py::class_<PyContext>(m, "Context")
      .def(py::init<>())
      .def_property_readonly_static(
          "current", [](const py::object &) { return PyContext::current(); })
      .def("__enter__",
           [](py::object self) {
             contextStack().push_back(self.inc_ref().ptr());
             return self;
           })
      .def("__exit__",
           [](py::object self, const py::args &) {
             auto &stack = contextStack();
             if (stack.empty() || stack.back() != self.ptr())
               throw py::value_error("Context exited out of order");
             stack.pop_back();
             self.dec_ref();
           })
      .def("append_dialect_registry",
           [](PyContext &self, PyDialectRegistry &registry) {
             mlirContextAppendDialectRegistry(self.get(), registry.get());
           })
      .def("load_all_available_dialects",
           [](PyContext &self) {
             mlirContextLoadAllAvailableDialects(self.get());
           })
      .def(
          "attach_diagnostic_handler",
          [](PyContext &self, py::object callback) {
            auto *state = new DiagnosticCallback{std::move(callback),
                                                 self.get()};
            MlirDiagnosticHandlerID id = mlirContextAttachDiagnosticHandler(
                self.get(), callDiagnosticHandler, state, [](void *data) {
                  py::gil_scoped_acquire gil;
                  delete static_cast<DiagnosticCallback *>(data);
                });
            return PyDiagnosticHandler(self.get(), id);
          },
          py::arg("callback"))
      .def(
          "enable_multithreading",
          [](PyContext &self, bool enable) {
            mlirContextEnableMultithreading(self.get(), enable);
          },
          py::arg("enable"))
      .def_property(
          "allow_unregistered_dialects",
          [](PyContext &self) {
            return mlirContextGetAllowUnregisteredDialects(self.get());
          },
          [](PyContext &self, bool allow) {
            mlirContextSetAllowUnregisteredDialects(self.get(), allow);
          })
      .def_property_readonly(MLIR_PYTHON_CAPI_PTR_ATTR, [](PyContext &self) {
        return py::reinterpret_steal<py::object>(
            mlirPythonContextToCapsule(self.get()));
      });

  py::class_<PyDialectRegistry>(m, "DialectRegistry")
      .def(py::init<>())
      .def_property_readonly(
          MLIR_PYTHON_CAPI_PTR_ATTR, [](PyDialectRegistry &self) {
            return py::reinterpret_steal<py::object>(
                mlirPythonDialectRegistryToCapsule(self.get()));
          });

  py::enum_<MlirDiagnosticSeverity>(m, "DiagnosticSeverity")
      .value("ERROR", MlirDiagnosticError)
      .value("WARNING", MlirDiagnosticWarning)
      .value("NOTE", MlirDiagnosticNote)
      .value("REMARK", MlirDiagnosticRemark);

  py::class_<PyDiagnostic>(m, "Diagnostic")
      // By value: a reference into the diagnostic would keep it, and its
      // location's context, alive.
      .def_property_readonly(
          "severity", [](PyDiagnostic &self) { return self.severity; })
      .def_readonly("location", &PyDiagnostic::location)
      .def_readonly("message", &PyDiagnostic::message)
      .def_readonly("notes", &PyDiagnostic::notes)
      .def("__str__", [](PyDiagnostic &self) { return self.message; });

  py::class_<PyDiagnosticHandler>(m, "DiagnosticHandler")
      .def("detach", &PyDiagnosticHandler::detach)
      .def_property_readonly("attached", &PyDiagnosticHandler::isAttached);

  py::class_<PyLocation>(m, "Location")
      .def_static(
          "unknown",
          [](const py::object &context) {
            py::object resolved = PyContext::resolve(context);
            return PyLocation{mlirLocationUnknownGet(unwrapContext(resolved)),
                              resolved};
          },
          py::arg("context") = py::none())
      .def_property_readonly("context",
                             [](PyLocation &self) { return self.context; })
      .def("__str__",
           [](PyLocation &self) {
             std::string text;
             mlirLocationPrint(self.location, appendToString, &text);
             return text;
           })
      .def_property_readonly(MLIR_PYTHON_CAPI_PTR_ATTR, [](PyLocation &self) {
        return py::reinterpret_steal<py::object>(
            mlirPythonLocationToCapsule(self.location));
      });

  py::class_<PyBlock>(m, "Block")
      .def_property_readonly("operations", &blockOperations);

  py::class_<PyOperation>(m, "Operation")
      .def_static(
          "parse",
          [](const std::string &text, const py::object &context) {
            py::object resolved = PyContext::resolve(context);
            MlirOperation op = mlirOperationCreateParse(
                unwrapContext(resolved), toStringRef(text),
                mlirStringRefCreateFromCString("<operation>"));
            if (mlirOperationIsNull(op))
              throw py::value_error("Unable to parse operation assembly");
            return new PyOperation(op, resolved, /*owned=*/true);
          },
          py::arg("text"), py::arg("context") = py::none(),
          py::return_value_policy::take_ownership)
      .def_property_readonly("context",
                             [](PyOperation &self) {
                               return PyContext::forContext(
                                   mlirOperationGetContext(self.get()));
                             })
      .def_property_readonly("name",
                             [](PyOperation &self) {
                               MlirStringRef name = mlirIdentifierStr(
                                   mlirOperationGetName(self.get()));
                               return std::string(name.data, name.length);
                             })
      .def("verify",
           [](PyOperation &self) {
             if (!mlirOperationVerify(self.get()))
               throw py::value_error("Verification failed");
             return true;
           })
      .def("__str__",
           [](PyOperation &self) { return printOperation(self.get()); })
      .def_property_readonly(MLIR_PYTHON_CAPI_PTR_ATTR, [](PyOperation &self) {
        return py::reinterpret_steal<py::object>(
            mlirPythonOperationToCapsule(self.get()));
      });

  py::class_<PyModule>(m, "Module")
      .def_static(
          "parse",
          [](const std::string &text, const py::object &context) {
            py::object resolved = PyContext::resolve(context);
            MlirModule module = mlirModuleCreateParse(unwrapContext(resolved),
                                                      toStringRef(text));
            if (mlirModuleIsNull(module))
              throw py::value_error("Unable to parse module assembly");
            return new PyModule(module, resolved);
          },
          py::arg("text"), py::arg("context") = py::none(),
          py::return_value_policy::take_ownership)
      .def_property_readonly("context",
                             [](PyModule &self) { return self.getContext(); })
      .def_property_readonly(
          "operation",
          [](py::object self) {
            MlirOperation op =
                mlirModuleGetOperation(self.cast<PyModule &>().get());
            return new PyOperation(op, self, /*owned=*/false);
          },
          py::return_value_policy::take_ownership)
      .def_property_readonly(
          "body",
          [](py::object self) {
            return PyBlock{mlirModuleGetBody(self.cast<PyModule &>().get()),
                           self};
          })
      .def("__str__",
           [](PyModule &self) {
             return printOperation(mlirModuleGetOperation(self.get()));
           })
      .def_property_readonly(MLIR_PYTHON_CAPI_PTR_ATTR, [](PyModule &self) {
        return py::reinterpret_steal<py::object>(
            mlirPythonModuleToCapsule(self.get()));
      });

  py::class_<PyTypeID>(m, "TypeID")
      .def_static(MLIR_PYTHON_CAPI_FACTORY_ATTR,
                  [](const py::capsule &capsule) {
                    MlirTypeID typeID =
                        mlirPythonCapsuleToTypeID(capsule.ptr());
                    if (mlirTypeIDIsNull(typeID))
                      throw py::error_already_set();
                    return PyTypeID{typeID};
                  })
      .def_property_readonly(MLIR_PYTHON_CAPI_PTR_ATTR,
                             [](PyTypeID &self) {
                               return py::reinterpret_steal<py::object>(
                                   mlirPythonTypeIDToCapsule(self.typeID));
                             })
      .def("__eq__",
           [](PyTypeID &self, const py::object &other) {
             return py::isinstance<PyTypeID>(other) &&
                    mlirTypeIDEqual(self.typeID,
                                    other.cast<PyTypeID &>().typeID);
           })
      .def("__hash__",
           [](PyTypeID &self) { return mlirTypeIDHashValue(self.typeID); });

  // The extension modules subclass Type through its metaclass and give the
  // subclass a `__new__(cls, cast_from_type)` that calls `Type.__new__`;
  // Python then runs this `__init__` with the same argument, so the casting
  // copy constructor is the one way to make an instance.
  py::class_<PyType>(m, "Type")
      .def(py::init<PyType &>(), py::arg("cast_from_type"))
      .def_static(
          "parse",
          [](const std::string &text, const py::object &context) {
            py::object resolved = PyContext::resolve(context);
            MlirType type =
                mlirTypeParseGet(unwrapContext(resolved), toStringRef(text));
            if (mlirTypeIsNull(type))
              throw py::value_error("Unable to parse type: '" + text + "'");
            return maybeDowncast(py::cast(PyType(type, resolved)));
          },
          py::arg("asm"), py::arg("context") = py::none())
      .def_static(MLIR_PYTHON_CAPI_FACTORY_ATTR,
                  [](const py::capsule &capsule) {
                    MlirType type = mlirPythonCapsuleToType(capsule.ptr());
                    if (mlirTypeIsNull(type))
                      throw py::error_already_set();
                    return PyType::fromHandle(type);
                  })
      .def_property_readonly(MLIR_PYTHON_CAPI_PTR_ATTR,
                             [](PyType &self) {
                               return py::reinterpret_steal<py::object>(
                                   mlirPythonTypeToCapsule(self.get()));
                             })
      .def(MLIR_PYTHON_MAYBE_DOWNCAST_ATTR, &maybeDowncast)
      .def_property_readonly(
          "typeid",
          [](PyType &self) { return PyTypeID{mlirTypeGetTypeID(self.get())}; })
      .def_property_readonly("context",
                             [](PyType &self) { return self.getContext(); })
      .def("__eq__",
           [](PyType &self, const py::object &other) {
             return py::isinstance<PyType>(other) &&
                    mlirTypeEqual(self.get(), other.cast<PyType &>().get());
           })
      .def("__hash__",
           [](PyType &self) {
             return std::hash<const void *>()(self.get().ptr);
           })
      .def("__str__", &PyType::str)
      .def("__repr__", [](PyType &self) { return "Type(" + self.str() + ")"; });

  m.def(
      MLIR_PYTHON_CAPI_TYPE_CASTER_REGISTER_ATTR,
      [](PyTypeID typeID, bool replace) {
        return py::cpp_function([typeID, replace](py::object caster) {
          PyObject *&slot = typeCasters()[typeID.typeID.ptr];
          if (slot && !replace)
            throw py::value_error(
                "a type caster is already registered for this TypeID");
          Py_XDECREF(slot);
          slot = caster.inc_ref().ptr();
          return caster;
        });
      },
      py::arg("typeid"), py::kw_only(), py::arg("replace") = false);
}

//===----------------------------------------------------------------------===//
// The `passmanager` submodule
//===----------------------------------------------------------------------===//

void definePassManager(py::module_ &m) {
  py::class_<PyPassManager>(m, "PassManager")
      .def_static(
          "parse",
          [](const std::string &pipeline, const py::object &context) {
            py::object resolved = PyContext::resolve(context);
            MlirPassManager pm = mlirPassManagerCreate(unwrapContext(resolved));
            auto *result = new PyPassManager(pm, resolved);
            std::string error;
            if (mlirLogicalResultIsFailure(mlirParsePassPipeline(
                    mlirPassManagerGetAsOpPassManager(pm),
                    toStringRef(pipeline), appendToString, &error))) {
              delete result;
              throw py::value_error(error);
            }
            return result;
          },
          py::arg("pipeline"), py::arg("context") = py::none(),
          py::return_value_policy::take_ownership)
      .def(
          "run",
          [](PyPassManager &self, PyOperation &operation) {
            if (mlirLogicalResultIsFailure(
                    mlirPassManagerRunOnOp(self.get(), operation.get())))
              throw std::runtime_error("Failure while executing pass pipeline");
          },
          py::arg("operation"))
      .def_property_readonly(MLIR_PYTHON_CAPI_PTR_ATTR,
                             [](PyPassManager &self) {
                               return py::reinterpret_steal<py::object>(
                                   mlirPythonPassManagerToCapsule(self.get()));
                             });
}

} // namespace

PYBIND11_MODULE(_native, m) {
  m.doc() = "Stand-in for the MLIR Python bindings (tests and main job only)";
  py::module_ ir = m.def_submodule("ir");
  defineIR(ir);
  py::module_ passmanager = m.def_submodule("passmanager");
  definePassManager(passmanager);
}
