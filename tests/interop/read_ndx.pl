# Prints an NDX index as Perl's XBase::Index reads it: the key expression
# and key length, then every key with its record number in index order.
# With a second argument, positions on that key first and prints the keys
# from there on (at most five).
use strict;
use warnings;
use XBase::Index;

my $index = XBase::Index->new($ARGV[0]) or die XBase::Index->errstr;
print "$index->{'key_string'}\t$index->{'key_length'}\n";
my $limit = -1;
if (@ARGV > 1) {
  $index->prepare_select_eq($ARGV[1]) or die "positioning failed\n";
  $limit = 5;
} else {
  $index->prepare_select;
}
while ($limit != 0) {
  my ($key, $record) = $index->fetch;
  last unless defined $key;
  print "$key\t$record\n";
  $limit-- if $limit > 0;
}
