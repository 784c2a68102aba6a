# kw_libxml2: libxml2 for the tests, from pkg-config, or in the default armel
# tree from the packages that scripts/armel-test-libraries.sh unpacked
# (KW_ARMEL_TEST_ROOT): its headers, its library, and a run path to it and to
# the libraries it loads, where the emulated tests find them. The ICU
# headers that libxml2's headers include are the host's (libicu-dev, which
# the host's libxml2-dev brings; they are the same for every architecture).
add_library(kw_libxml2 INTERFACE)
if(KW_ARMEL_TEST_ROOT)
  set(_kwLibXml2 ${KW_ARMEL_TEST_ROOT}/usr/lib/arm-linux-gnueabi/libxml2.so)
  if(NOT EXISTS ${_kwLibXml2})
    message(FATAL_ERROR "${_kwLibXml2} is missing: run scripts/armel-test-libraries.sh")
  endif()
  set(_kwRunPath ${KW_ARMEL_TEST_ROOT}/usr/lib/arm-linux-gnueabi:${KW_ARMEL_TEST_ROOT}/lib/arm-linux-gnueabi)
  target_include_directories(kw_libxml2 INTERFACE ${KW_ARMEL_TEST_ROOT}/usr/include/libxml2)
  target_link_libraries(kw_libxml2 INTERFACE ${_kwLibXml2})
  # An old-style run path (DT_RPATH): the loader follows it for what
  # libxml2 loads too, where a DT_RUNPATH serves the program's own needs only.
  target_link_options(kw_libxml2 INTERFACE "LINKER:--disable-new-dtags" "LINKER:-rpath,${_kwRunPath}"
                      "LINKER:-rpath-link,${_kwRunPath}")
else()
  pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
  target_link_libraries(kw_libxml2 INTERFACE PkgConfig::LIBXML2)
endif()
