# Builds the asset table of the front-end folder into a generated C++ source.
# Placeholder until the generator lands: an empty table.
add_library(sanvir_assets INTERFACE)
