module {
  func.func private @ext(i32)
  func.func @k() attributes {velkir.core = "aiv", velkir.device} {
    return
  }
}
