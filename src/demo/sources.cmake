# The deterministic demo data of the set-up program, the tests and the benchmark: core only.
list(APPEND QM_CORE_SOURCES
    demo/DemoData.h demo/DemoData.cpp
)
