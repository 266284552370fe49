func.func @"h-x"() attributes {velkir.host} {
  return
}
