//===- DataStructTypes.cpp - _velkir data-structure type classes ----------===//
//
// DataStructType (a C-layout structure: C name, ordered fields with names,
// types and byte offsets, size and alignment) and DataStructRefType (a
// reference to one in global memory). Text crosses as UTF-8.
//
//===----------------------------------------------------------------------===//

#include "TypeClasses.h"

#include "capi/Velkir.h"

#include "llvm/ADT/SmallVector.h"

#include <string>
#include <vector>

namespace py = pybind11;

namespace tolverndsl::python {
namespace {

// Exposes two MLIR types to Python as classes, each with a `get` constructor and read-only
// properties. The constructor unpacks Python lists into contiguous C arrays, hands them to the C
// API in one call, and wraps the returned handle through `wrapChecked`. The properties go the
// other way: they hold no state and query the C API on every access, building new Python objects
// from the answers. A struct type is built first, since a reference type takes one as its schema.
py::str toPyString(MlirStringRef text) {
  return py::str(text.data, text.length);
}

// A field is described by one index across three parallel lists, so item i of the names, types and
// offsets belong together both in `get` and in the properties that read them back.
void defineDataStruct(py::module_ &m) {
  TypeClass(m, "DataStructType", velkirTypeIsADataStruct,
                     velkirDataStructTypeGetTypeID)
      .def_classmethod(
          "get",
          [](const py::object &cls, const std::string &cName,
             const py::list &fieldNames, const py::list &fieldTypes,
             const py::list &fieldOffsets, int64_t size, int64_t alignment,
             MlirContext context) {
            // This one count is passed to the C API for all three arrays. Without the equality
            // check, a shorter list would be read past its end.
            size_t numFields = fieldNames.size();
            if (fieldTypes.size() != numFields ||
                fieldOffsets.size() != numFields)
              throw py::value_error("field_names, field_types, and "
                                    "field_offsets must have equal lengths");
            // The converted names stay alive until the call returns; the
            // references point into them.
            std::vector<std::string> names;
            names.reserve(numFields);
            for (py::handle name : fieldNames)
              names.push_back(py::cast<std::string>(name));
            // References are taken in a second pass, once `names` is full. If the vector grew in
            // between, its strings would move, and a short string keeps its characters inside the
            // object, so an earlier pointer would dangle.
            llvm::SmallVector<MlirStringRef, 6> nameRefs;
            for (const std::string &name : names)
              nameRefs.push_back(mlirStringRefCreate(name.data(), name.size()));
            llvm::SmallVector<MlirType, 6> types;
            for (py::handle type : fieldTypes)
              types.push_back(py::cast<MlirType>(type));
            // Offsets, size and alignment are the caller's figures and are not computed here from
            // the field types. For a 4-byte integer followed by an 8-byte one, natural alignment
            // means offsets [0, 8], size 16 and alignment 8.
            llvm::SmallVector<int64_t, 6> offsets;
            for (py::handle offset : fieldOffsets)
              offsets.push_back(py::cast<int64_t>(offset));
            // The arrays are locals of this lambda, so their pointers are valid only until it
            // returns. Strings travel with an explicit length and need no terminator.
            return wrapChecked(
                cls,
                velkirDataStructTypeGet(
                    context, mlirStringRefCreate(cName.data(), cName.size()),
                    numFields, nameRefs.data(), types.data(), offsets.data(),
                    size, alignment),
                "DataStructType");
          },
          py::arg("cls"), py::arg("c_name"), py::arg("field_names"),
          py::arg("field_types"), py::arg("field_offsets"), py::arg("size"),
          py::arg("alignment"), py::arg("context") = py::none(),
          "Creates a naturally-aligned DataStructType.")
      .def_property_readonly(
          "c_name",
          [](MlirType self) {
            return toPyString(velkirDataStructTypeGetCName(self));
          },
          "Gets the emitted C struct name.")
      .def_property_readonly(
          "field_names",
          [](MlirType self) {
            // Each access fills a new list, so changing the result in Python leaves the type
            // untouched. A struct without fields gives an empty list.
            py::list result;
            intptr_t numFields = velkirDataStructTypeGetNumFields(self);
            for (intptr_t i = 0; i < numFields; ++i)
              result.append(
                  toPyString(velkirDataStructTypeGetFieldName(self, i)));
            return result;
          },
          "Gets field names in declaration order.")
      .def_property_readonly(
          "field_types",
          [](MlirType self) {
            py::list result;
            intptr_t numFields = velkirDataStructTypeGetNumFields(self);
            for (intptr_t i = 0; i < numFields; ++i)
              result.append(
                  py::cast(velkirDataStructTypeGetFieldType(self, i)));
            return result;
          },
          "Gets field MLIR types in declaration order.")
      .def_property_readonly(
          "field_offsets",
          [](MlirType self) {
            py::list result;
            intptr_t numFields = velkirDataStructTypeGetNumFields(self);
            for (intptr_t i = 0; i < numFields; ++i)
              result.append(velkirDataStructTypeGetFieldOffset(self, i));
            return result;
          },
          "Gets natural-ABI field offsets.")
      .def_property_readonly(
          "size",
          [](MlirType self) { return velkirDataStructTypeGetSize(self); },
          "Gets sizeof for the aggregate ABI.")
      .def_property_readonly(
          "alignment",
          [](MlirType self) { return velkirDataStructTypeGetAlignment(self); },
          "Gets alignof for the aggregate ABI.");
}

// `address_space` and `access` cross as plain unsigned 32-bit integers, both 0 by default. A
// negative Python integer, or one above 4294967295, fails pybind11's argument conversion before
// the lambda runs.
void defineDataStructRef(py::module_ &m) {
  TypeClass(m, "DataStructRefType", velkirTypeIsADataStructRef,
                     velkirDataStructRefTypeGetTypeID)
      .def_classmethod(
          "get",
          [](const py::object &cls, MlirType schema, uint32_t addressSpace,
             uint32_t access, MlirContext context) {
            return wrapChecked(cls,
                               velkirDataStructRefTypeGet(context, schema,
                                                          addressSpace, access),
                               "DataStructRefType");
          },
          py::arg("cls"), py::arg("schema"), py::arg("address_space") = 0,
          py::arg("access") = 0, py::arg("context") = py::none(),
          "Creates a provider-backed GM datastruct reference type.")
      .def_property_readonly(
          "schema",
          [](MlirType self) { return velkirDataStructRefTypeGetSchema(self); },
          "Gets the referenced datastruct schema.")
      .def_property_readonly(
          "address_space",
          [](MlirType self) {
            return velkirDataStructRefTypeGetAddressSpace(self);
          },
          "Gets the reference address space enum value.")
      .def_property_readonly(
          "access",
          [](MlirType self) { return velkirDataStructRefTypeGetAccess(self); },
          "Gets the reference access-mode enum value.");
}

} // namespace

// The entry point for registering both classes on `m`; the helpers above sit in an unnamed
// namespace and cannot be called from other source files.
void populateDataStructTypes(py::module_ &m) {
  defineDataStruct(m);
  defineDataStructRef(m);
}

} // namespace tolverndsl::python
