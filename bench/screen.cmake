tal_bench(screen_bench LIBS tal_screen)
