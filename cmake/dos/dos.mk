# Compiles and links the DOS programs; driven by scripts/build-dos, which
# passes SRC (the source tree), OUT (the build directory), CORE_SOURCES,
# HOST_SOURCES and TOOL_SOURCES (paths relative to SRC) and STAMP.
CXX ?= g++
# The compiler flags are shared with scripts/check-dos-core.
DOS_FLAGS := $(shell grep -v -e '^\#' -e '^$$' $(SRC)/cmake/dos/flags.txt) -I$(SRC)/src $(EXTRA_FLAGS)
# The program is linked through the compiler with link-time optimisation:
# functions are inlined and dropped across the files. The core check
# compiles without it, so that its objects hold machine code to inspect.
LTO := -flto
LDFLAGS_DOS := -no-pie -static -Wl,--build-id=none -Wl,-m,elf_i386 -Wl,--gc-sections -T $(SRC)/cmake/dos/quillo-dos.ld

obj = $(patsubst %,$(OUT)/obj/%.o,$(1))
CORE_OBJ := $(call obj,$(CORE_SOURCES))
HOST_OBJ := $(call obj,$(HOST_SOURCES))
TOOL_OBJ := $(call obj,$(TOOL_SOURCES))
START_OBJ := $(OUT)/obj/start.o
RUNTIME_OBJ := $(call obj,src/platform/dos/runtime.cpp)

all: $(OUT)/quillo.elf $(OUT)/qtool.elf

$(OUT)/obj/%.cpp.o: $(SRC)/%.cpp $(SRC)/cmake/dos/flags.txt $(SRC)/cmake/dos/dos.mk
	@mkdir -p $(dir $@)
	$(CXX) $(DOS_FLAGS) $(LTO) $(EXTRA_$(notdir $<)) -MMD -MP -c $< -o $@

# The memory functions stay out of link-time optimisation: the compiler
# may call them after the link has dropped every function nobody called.
$(OUT)/obj/src/platform/dos/runtime.cpp.o: EXTRA_runtime.cpp = -fno-lto

# The build stamp of the banner, like the POSIX build's.
$(OUT)/obj/src/text/banner.cpp.o: EXTRA_banner.cpp = -DQUILLO_BUILD_STAMP='"$(STAMP)"'
$(OUT)/obj/src/text/banner.cpp.o: $(OUT)/stamp.txt

$(START_OBJ): $(SRC)/src/platform/dos/start.S
	@mkdir -p $(dir $@)
	$(CXX) -m16 $(EXTRA_FLAGS) -c $< -o $@

$(OUT)/quillo.elf: $(START_OBJ) $(CORE_OBJ) $(HOST_OBJ) $(SRC)/cmake/dos/quillo-dos.ld $(SRC)/cmake/dos/dos.mk
	$(CXX) $(DOS_FLAGS) $(LTO) $(LDFLAGS_DOS) -Wl,-Map=$(OUT)/quillo.map -o $@ $(START_OBJ) $(CORE_OBJ) $(HOST_OBJ)

$(OUT)/qtool.elf: $(START_OBJ) $(TOOL_OBJ) $(RUNTIME_OBJ) $(SRC)/cmake/dos/quillo-dos.ld $(SRC)/cmake/dos/dos.mk
	$(CXX) $(DOS_FLAGS) $(LTO) $(LDFLAGS_DOS) -o $@ $(START_OBJ) $(TOOL_OBJ) $(RUNTIME_OBJ)

-include $(CORE_OBJ:.o=.d) $(HOST_OBJ:.o=.d) $(TOOL_OBJ:.o=.d)
