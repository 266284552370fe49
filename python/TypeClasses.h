//===- TypeClasses.h - shared pieces of the _velkir type classes -*- C++
//-*-===//
//
// The 18 type classes of `_velkir` are made with MLIR's `mlir_type_subclass`
// as subclasses of the bindings' `Type`, in three groups (layout algebra,
// storage, data structures), each defined in its own file. This header
// declares the three group functions, called in this order by the module
// body, and the helpers their class methods share.
//
//===----------------------------------------------------------------------===//

#ifndef TOLVERNDSL_PYTHON_TYPECLASSES_H
#define TOLVERNDSL_PYTHON_TYPECLASSES_H

#include "mlir/Bindings/Python/PybindAdaptors.h"

#include <string>
#include <utility>

namespace tolverndsl::python {

/// Creates ShapeType, StrideType, TileType, CoordType, PartitionTilerType
/// and LayoutType in `m`.
void populateLayoutAlgebraTypes(pybind11::module_ &m);

/// Creates the five small element types, PointerType, TensorType,
/// CopyEngineType, ChannelType and ArrayType in `m`.
void populateStorageTypes(pybind11::module_ &m);

/// Creates DataStructType and DataStructRefType in `m`.
void populateDataStructTypes(pybind11::module_ &m);

/// The text of the ValueError raised when a checked constructor of
/// `className` returns null: the constructor's diagnostics have already gone
/// to the context's handlers.
inline std::string verifyFailureMessage(const char *className) {
  return std::string("Failed to verify ") + className +
         ". See MLIR diagnostic for details.";
}

/// Refuses a type argument made in another context than the one the new
/// type is made in: the new type would keep pointers into the storage of that
/// other context and dangle once it is gone.
inline void requireContext(MlirContext context, MlirType type,
                           const char *callee, const char *parameter) {
  if (!mlirContextEqual(mlirTypeGetContext(type), context))
    throw pybind11::value_error(std::string(callee) + ": " + parameter +
                                " belongs to another MLIR context");
}

/// Hands `type` to the bindings (`Type._CAPICreate`, then `maybe_downcast`)
/// and calls `cls` with the result, so that a Python subclass of a type
/// class gets instances of itself.
inline pybind11::object wrapAs(const pybind11::object &cls, MlirType type) {
  return cls(pybind11::cast(type));
}

/// As `wrapAs`, but a null handle (a constructor that refused its
/// parameters) raises ValueError with the class's verification message
/// instead of reaching the bindings.
inline pybind11::object wrapChecked(const pybind11::object &cls, MlirType type,
                                    const char *className) {
  if (mlirTypeIsNull(type))
    throw pybind11::value_error(verifyFailureMessage(className));
  return wrapAs(cls, type);
}

/// A type class whose properties first check that they are read from a
/// type of the class's own kind: a property's getter can be taken from the
/// class (`ArrayType.length.fget`) and called with any type, and the C
/// accessors behind it trust their argument. Another kind raises TypeError.
class TypeClass : public mlir::python::adaptors::mlir_type_subclass {
public:
  TypeClass(pybind11::handle scope, const char *className, IsAFunctionTy isA,
            GetTypeIDFunctionTy getTypeID)
      : mlir_type_subclass(scope, className, isA, getTypeID),
        className(className), isA(isA) {}

  template <typename Func, typename... Extra>
  TypeClass &def_classmethod(const char *name, Func &&f,
                             const Extra &...extra) {
    mlir_type_subclass::def_classmethod(name, std::forward<Func>(f), extra...);
    return *this;
  }

  template <typename Func, typename... Extra>
  TypeClass &def_property_readonly(const char *name, Func f,
                                   const Extra &...extra) {
    mlir_type_subclass::def_property_readonly(
        name,
        [f = std::move(f), isA = isA, className = className,
         name](MlirType self) {
          if (!isA(self))
            throw pybind11::type_error(std::string(className) + "." + name +
                                       " read from a type other than " +
                                       className);
          return f(self);
        },
        extra...);
    return *this;
  }

private:
  const char *className;
  IsAFunctionTy isA;
};

} // namespace tolverndsl::python

#endif // TOLVERNDSL_PYTHON_TYPECLASSES_H
