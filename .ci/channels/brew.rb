# A stand-in for the part of Homebrew's formula language that the tagnix
# formula uses, so that its install and its test do run here, where brew
# cannot: the formula's url names the source tarball given, whose SHA-256 must
# be the formula's; install runs in the unpacked tree with a prefix of its own
# as Homebrew's Cellar would give, the installed files are compared with those
# Homebrew wants, and test do runs in an empty folder. Any method of the
# formula language that is not here stops it, so a misspelt one is caught.
#
#   ruby brew.rb FORMULA SOURCE_TARBALL
require "digest"
require "etc"
require "fileutils"
require "pathname"
require "tmpdir"

class Pathname
  # Homebrew's install moves the files given into the folder.
  def install(*sources)
    mkpath
    sources.flatten.each { |source| FileUtils.mv(source.to_s, (self / File.basename(source)).to_s) }
  end
end

class Formula
  include FileUtils

  class << self
    attr_reader :fields, :test_block

    %i[desc homepage url sha256 license].each do |name|
      define_method(name) { |value| (@fields ||= {})[name] = value }
    end

    def depends_on(dependency)
      raise "depends_on #{dependency.inspect}: only cmake for the build is known here" unless dependency == { "cmake" => :build }
    end

    def test(&block)
      @test_block = block
    end
  end

  attr_reader :prefix, :version
  attr_accessor :testpath

  def initialize(prefix, version)
    @prefix = Pathname(prefix)
    @version = version
  end

  def bin = prefix / "bin"
  def share = prefix / "share"
  def doc = share / "doc/tagnix"
  def man1 = share / "man/man1"
  def bash_completion = prefix / "etc/bash_completion.d"
  def zsh_completion = share / "zsh/site-functions"
  def fish_completion = share / "fish/vendor_completions.d"

  def std_cmake_args
    %W[-DCMAKE_INSTALL_PREFIX=#{prefix} -DCMAKE_INSTALL_LIBDIR=lib -DCMAKE_BUILD_TYPE=Release
       -DCMAKE_FIND_FRAMEWORK=LAST -DCMAKE_VERBOSE_MAKEFILE=ON -Wno-dev -DBUILD_TESTING=OFF]
  end

  def system(*args)
    Kernel.system(*args.map(&:to_s)) || raise("failed: #{args.join(" ")}")
  end

  def shell_output(command, status = 0)
    out = IO.popen(command.to_s, &:read)
    raise "#{command}: status #{$?.exitstatus}, not #{status}" unless $?.exitstatus == status
    out
  end

  def pipe_output(command, input, status = nil)
    out = IO.popen(command.to_s, "r+") do |io|
      io.write(input)
      io.close_write
      io.read
    end
    raise "#{command}: status #{$?.exitstatus}, not #{status}" if status && $?.exitstatus != status
    out
  end

  def assert_match(pattern, text)
    raise "#{text.inspect} does not match #{pattern.inspect}" unless text.match?(pattern)
  end

  def assert_path_exists(path)
    raise "#{path} does not exist" unless File.exist?(path)
  end

  def refute_path_exists(path)
    raise "#{path} exists" if File.exist?(path)
  end
end

formula_file, tarball = ARGV
load File.expand_path(formula_file)
klass = Formula.subclasses.first or abort "brew.rb: #{formula_file} defines no formula"
name = File.basename(formula_file, ".rb")
abort "brew.rb: the formula of #{name}.rb is #{klass}" unless klass.name == name.capitalize
fields = klass.fields || {}
missing = %i[desc homepage url sha256 license] - fields.keys
abort "brew.rb: the formula has no #{missing.join(", ")}" unless missing.empty?
abort "brew.rb: the url names #{File.basename(fields[:url])}" unless File.basename(fields[:url]) == File.basename(tarball)
actual = Digest::SHA256.file(tarball).hexdigest
abort "brew.rb: sha256 #{fields[:sha256]} is not the tarball's #{actual}" unless fields[:sha256] == actual
version = fields[:url][/-(\d+(?:\.\d+)*)\.tar\.gz\z/, 1] or abort "brew.rb: no version in the url"
abort "brew.rb: no test do" unless klass.test_block

# Homebrew builds with make jobs of its own.
ENV["MAKEFLAGS"] = "-j#{[Etc.nprocessors, 8].min}"
Dir.mktmpdir do |tmp|
  Kernel.system("tar", "-xzf", File.expand_path(tarball), "-C", tmp) or abort "brew.rb: tar failed"
  source = Dir.children(tmp)
  abort "brew.rb: the tarball holds #{source}, not one folder" unless source.size == 1
  formula = klass.new(File.join(tmp, "Cellar", name, version), version)
  Dir.chdir(File.join(tmp, source[0])) { formula.install }
  installed = Dir.glob("**/*", base: formula.prefix.to_s).select { |f| File.file?(formula.prefix / f) }.sort
  wanted = %w[bin/tagnix bin/tagnix-undo etc/bash_completion.d/tagnix etc/bash_completion.d/tagnix-undo
              share/doc/tagnix/README share/fish/vendor_completions.d/tagnix-undo.fish
              share/fish/vendor_completions.d/tagnix.fish share/man/man1/tagnix-undo.1
              share/man/man1/tagnix.1 share/zsh/site-functions/_tagnix]
  abort "brew.rb: installed #{installed}, not #{wanted}" unless installed == wanted
  abort "brew.rb: empty folders left: #{Dir.glob("**/", base: formula.prefix.to_s).select { |d| Dir.empty?(formula.prefix / d) }}" if
    Dir.glob("**/", base: formula.prefix.to_s).any? { |d| Dir.empty?(formula.prefix / d) }
  formula.testpath = Pathname(File.join(tmp, "test"))
  formula.testpath.mkpath
  Dir.chdir(formula.testpath) { formula.instance_exec(&klass.test_block) }
end
puts "brew.rb: #{name} #{version} installed and tested"
