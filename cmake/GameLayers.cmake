# The layers of src/ that need neither SDL nor a font library: the desktop game, the
# headless runner and the browser build all consist of them (see Layers.cmake for the
# walls between them). Bottom first.
marule_layer(match)                                   # the pure engine: no SDL, no I/O
marule_layer(files)                                   # the data folder's files, names shown
marule_layer(draw USES files)                         # surfaces, raster, text, sprite sheet
marule_layer(draw/baked USES draw files)              # text from a file, for the browser
marule_layer(lang USES draw)                          # the language chosen, the texts in it
include(cmake/Catalogue.cmake)
marule_layer(platform USES draw match files)          # our stand-in for the operating system
marule_layer(sound USES platform match)
marule_layer(render USES draw match lang)
marule_layer(title USES draw match render sound lang)
marule_layer(app USES draw files match sound render title platform lang)
