# Links with lld when the compiler can use it: the test programs, each linked against the Qt
# libraries, then link about four times faster than with the default linker, which matters on a
# clean build (CI) more than anywhere else. Without lld the default linker is used.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld ZUVALO_LINKS_WITH_LLD)
if(ZUVALO_LINKS_WITH_LLD)
  add_link_options(-fuse-ld=lld)
endif()
